// QMSERVER, its program: the 256 bytes that run in the 68HC11's internal RAM, for
// whoever loads them (the bootstrap download, the simulated board).
#pragma once

#include <array>

#include "platform/tipos.h"

// Internal RAM addresses 0x00 to 0xFF.
extern const std::array<byte, 256> imagen_servidor;
