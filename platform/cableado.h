// The VELKO board's wiring: which 68HC11 port bit drives each output and motor and
// reads each input, and where each port sits in the register block. The interpreter,
// the simulated board and the robot world all read the board through these tables.
#pragma once

#include <array>
#include <cstdint>

// Port indexes of the tables.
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
  std::int16_t mascara_sent;  // set: the motor turns DERECHA; clear: IZQUIERDA
};

// Entry n-1: output n. Outputs 1 to 3 run down port D (bits 4 to 2: bits 0 and 1
// carry the serial link), outputs 4 to 8 run up port A (bits 3 to 7).
constexpr std::array<tipo_bit_io, 8> bit_salida = {{
    {puerto_d, 0x10},
    {puerto_d, 0x08},
    {puerto_d, 0x04},
    {puerto_a, 0x08},
    {puerto_a, 0x10},
    {puerto_a, 0x20},
    {puerto_a, 0x40},
    {puerto_a, 0x80},
}};

// Entry n-1: input n, active low.
constexpr std::array<tipo_bit_io, 8> bit_entrada = {{
    {puerto_c, 0x01},
    {puerto_c, 0x02},
    {puerto_c, 0x04},
    {puerto_c, 0x08},
    {puerto_c, 0x10},
    {puerto_c, 0x20},
    {puerto_c, 0x40},
    {puerto_c, 0x80},
}};

// Entry n-1: motor n. Two adjacent bits of port B per motor: the lower switches it
// on, the upper sets the direction.
constexpr std::array<tipo_bit_mot, 4> bit_motor = {{
    {puerto_b, 0x01, 0x02},
    {puerto_b, 0x04, 0x08},
    {puerto_b, 0x10, 0x20},
    {puerto_b, 0x40, 0x80},
}};

// The register address of a port (PORTA, PORTB, PORTC, PORTD: port C lies below
// port B); any index outside 0..3 gives PORTA.
constexpr std::uint16_t dir_puerto(std::int16_t npuerto) {
  constexpr std::array<std::uint16_t, 4> direcciones = {0x1000, 0x1004, 0x1003, 0x1008};
  auto indice = static_cast<std::uint16_t>(npuerto);
  return indice < direcciones.size() ? direcciones[indice] : direcciones[puerto_a];
}
