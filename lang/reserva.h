// Heap allocation of tree nodes and statement records, one at a time. A failed
// allocation gives a null pointer, never an exception, so the parser can report it
// as its own error; tests can make a chosen allocation fail.
#pragma once

#include <new>

// From now on the k-th allocation (1 = the next one) fails; 0 lets every one succeed.
void fallar_reserva(long k);
// Counts one allocation; true when it is the one that must fail.
bool reserva_falla();

template <typename T>
T* reservar() {
  if (reserva_falla()) return nullptr;
  return new (std::nothrow) T{};
}
