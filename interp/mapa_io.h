// The PC's shadow copy of the board's four port bytes, over the board's wiring
// (platform/cableado.h). Switching an output or a motor changes its bits in the copy
// and writes the whole port byte.
#pragma once

#include <array>
#include <cstdint>

#include "platform/cableado.h"
#include "platform/tipos.h"

// Shadow copy of ports A, B, C and D; only the low 8 bits count.
extern std::array<byte, 4> puerto;

// estado: 1 on, 0 off; anything else leaves the copy as it is.
void salida(std::int16_t nsal, std::int16_t estado);

// estado: 0 off (direction kept), 1 right, 2 left; anything else leaves the copy.
void motor(std::int16_t nmot, std::int16_t estado);

// All four shadow bytes back to 0, as at the start of a run.
void reiniciar_puertos();
