// The 68HC11's maskable interrupt sources of the simulated board in their fixed
// priority order, the one that HPRIO's PSEL bits raise to the top, and the vector
// of each.
#pragma once

#include <cstdint>

#include "sim/temporizador.h"

// The SCI, below every timer source (the timer's own bits are in temporizador.h).
inline constexpr std::uint16_t fuente_sci = 1u << 12;

// The vector offset (from the base of the vector table) of the source that the
// chip serves first among `pendientes`, with `hprio`'s PSEL bits; 0 for none.
std::uint16_t interrupcion_elegida(std::uint16_t pendientes, std::uint8_t hprio);
