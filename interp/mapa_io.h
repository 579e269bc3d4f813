// The board's wiring: which 68HC11 port bit drives each output and motor and reads
// each input, and the PC's shadow copy of the four port bytes. Switching an output
// or a motor changes its bits in the copy and writes the whole port byte.
#pragma once

#include <array>
#include <cstdint>

#include "platform/tipos.h"

// Port indexes of the tables and of the shadow copy.
constexpr std::int16_t puerto_a = 0;
constexpr std::int16_t puerto_b = 1;
constexpr std::int16_t puerto_c = 2;
constexpr std::int16_t puerto_d = 3;

struct tipo_bit_io {
  std::int16_t npuerto;
  std::int16_t mascara;
};

struct tipo_bit_mot {
  std::int16_t npuerto;
  std::int16_t mascara_on;
  std::int16_t mascara_sent;
};

extern const std::array<tipo_bit_io, 8> bit_salida;   // entry n-1: output n
extern const std::array<tipo_bit_io, 8> bit_entrada;  // entry n-1: input n
extern const std::array<tipo_bit_mot, 4> bit_motor;   // entry n-1: motor n

// Shadow copy of ports A, B, C and D; only the low 8 bits count.
extern std::array<byte, 4> puerto;

// The register address of a port; any index outside 0..3 gives PORTA.
std::uint16_t dir_puerto(std::int16_t npuerto);

// estado: 1 on, 0 off; anything else leaves the copy as it is.
void salida(std::int16_t nsal, std::int16_t estado);

// estado: 0 off (direction kept), 1 right, 2 left; anything else leaves the copy.
void motor(std::int16_t nmot, std::int16_t estado);

// All four shadow bytes back to 0, as at the start of a run.
void reiniciar_puertos();
