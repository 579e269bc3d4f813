#include "interp/mapa_io.h"

#include "link/qmclient.h"

std::array<byte, 4> puerto = {0, 0, 0, 0};

namespace {

void escribir_puerto(std::int16_t p) { store(static_cast<byte>(puerto[p] & 0xFF), dir_puerto(p)); }

}  // namespace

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
