// The message of a module's error number: its tables are numbered from 1, so code n
// is slot n - 1, and 0 (no error) or a number outside the table has none.
#pragma once

#include <cstddef>
#include <cstdint>

// A table's fixed slot: a message of up to 79 characters, the rest of the slot zero.
using ranura_mensaje = char[80];

// `ultimo` is the module's last code: a table with a message too many or too few
// fails the build. `Mensaje` is a text pointer or a fixed slot.
template <auto ultimo, typename Mensaje, std::size_t n>
constexpr const char* mensaje_error(const Mensaje (&tabla)[n], std::int16_t codigo) {
  static_assert(n == static_cast<std::size_t>(ultimo), "one message per error number");
  if (codigo < 1 || static_cast<std::size_t>(codigo) > n) return nullptr;
  return tabla[codigo - 1];
}
