#include "interp/mapa_io.h"

#include "link/qmclient.h"

// Outputs 1 to 3 run down port D (bits 4 to 2: bits 0 and 1 carry the serial link),
// outputs 4 to 8 run up port A (bits 3 to 7).
const std::array<tipo_bit_io, 8> bit_salida = {{
    {puerto_d, 0x10},
    {puerto_d, 0x08},
    {puerto_d, 0x04},
    {puerto_a, 0x08},
    {puerto_a, 0x10},
    {puerto_a, 0x20},
    {puerto_a, 0x40},
    {puerto_a, 0x80},
}};

const std::array<tipo_bit_io, 8> bit_entrada = {{
    {puerto_c, 0x01},
    {puerto_c, 0x02},
    {puerto_c, 0x04},
    {puerto_c, 0x08},
    {puerto_c, 0x10},
    {puerto_c, 0x20},
    {puerto_c, 0x40},
    {puerto_c, 0x80},
}};

// Two adjacent bits of port B per motor: the lower switches it on, the upper sets the direction.
const std::array<tipo_bit_mot, 4> bit_motor = {{
    {puerto_b, 0x01, 0x02},
    {puerto_b, 0x04, 0x08},
    {puerto_b, 0x10, 0x20},
    {puerto_b, 0x40, 0x80},
}};

std::array<byte, 4> puerto = {0, 0, 0, 0};

namespace {

// PORTA, PORTB, PORTC, PORTD: port C lies below port B.
constexpr std::array<std::uint16_t, 4> direcciones = {0x1000, 0x1004, 0x1003, 0x1008};

void escribir_puerto(std::int16_t p) { store(static_cast<byte>(puerto[p] & 0xFF), dir_puerto(p)); }

}  // namespace

std::uint16_t dir_puerto(std::int16_t npuerto) {
  auto indice = static_cast<std::uint16_t>(npuerto);
  return indice < direcciones.size() ? direcciones[indice] : direcciones[puerto_a];
}

void salida(std::int16_t nsal, std::int16_t estado) {
  // The checker lets only 1..8 through; a number outside never indexes past the table.
  if (nsal < 1 || nsal > static_cast<std::int16_t>(bit_salida.size())) return;
  const tipo_bit_io& b = bit_salida[static_cast<std::size_t>(nsal - 1)];
  auto m = static_cast<byte>(b.mascara);
  if (estado == 0)
    puerto[b.npuerto] = static_cast<byte>(puerto[b.npuerto] & ~m);
  else if (estado == 1)
    puerto[b.npuerto] = static_cast<byte>(puerto[b.npuerto] | m);
  escribir_puerto(b.npuerto);
}

void motor(std::int16_t nmot, std::int16_t estado) {
  if (nmot < 1 || nmot > static_cast<std::int16_t>(bit_motor.size())) return;
  const tipo_bit_mot& b = bit_motor[static_cast<std::size_t>(nmot - 1)];
  auto on = static_cast<byte>(b.mascara_on);
  auto sent = static_cast<byte>(b.mascara_sent);
  byte& v = puerto[b.npuerto];
  switch (estado) {
    case 0:
      v = static_cast<byte>(v & ~on);
      break;
    case 1:
      v = static_cast<byte>((v | sent) | on);
      break;
    case 2:
      v = static_cast<byte>((v & ~sent) | on);
      break;
    default:
      break;
  }
  escribir_puerto(b.npuerto);
}

void reiniciar_puertos() { puerto.fill(0); }
