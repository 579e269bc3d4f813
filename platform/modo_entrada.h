// The Windows console's input modes that the keyboard sets, worked out from the mode
// it found there, in the system's own bits. Kept apart from the console so that they
// can be checked on any system.
#pragma once

#include <cstdint>

namespace bit_entrada_consola {
constexpr std::uint32_t procesada = 0x0001;      // ENABLE_PROCESSED_INPUT: Ctrl-C is a signal
constexpr std::uint32_t linea = 0x0002;          // ENABLE_LINE_INPUT
constexpr std::uint32_t eco = 0x0004;            // ENABLE_ECHO_INPUT
constexpr std::uint32_t edicion_rapida = 0x0040; // ENABLE_QUICK_EDIT_MODE
constexpr std::uint32_t extendidas = 0x0080;     // ENABLE_EXTENDED_FLAGS: the one above is set
}  // namespace bit_entrada_consola

// Keys one at a time without echo, Ctrl-C a signal. QuickEdit is off: a click in the
// window would start a selection, and every write would wait until it ended.
std::uint32_t modo_teclas(std::uint32_t original);

// A line with the console's own editing and echo, Ctrl-C a signal, QuickEdit off.
std::uint32_t modo_linea(std::uint32_t original);
