#include "driver/arranque.h"

#include <array>
#include <cstdint>

#include "driver/barra.h"
#include "driver/intvelko.h"
#include "link/bootstrp.h"
#include "link/qmclient.h"
#include "link/serie.h"
#include "driver/serie_puerto.h"
#include "platform/consola.h"
#include "platform/reloj.h"
#include "platform/tipos.h"
#include "sim/qmserver_imagen.h"

namespace {

std::array<byte, 256> programint{};

// Progress of `carga`: calls since the last block, and calls since the program
// started. Never reset, so a later download starts where the earlier one left off.
std::uint16_t n = 0;
std::uint16_t i = 0;

}  // namespace

int inicializar_velko() {
  programint = imagen_servidor;
  check_conexion();
  if (hay_conexion()) return 1;
  vaciar_buffer();
  resetqm6811();
  retardo_ms(100);
  // A 68HC11 in bootstrap mode announces itself with a BREAK.
  if (!ok_break()) {
    // A simulated board refused for its options is not missing hardware.
    if (placa_simulada_rechazada())
      consola_printf("La tarjeta simulada no ha podido arrancar en com%u por sus opciones\n\r",
                     static_cast<unsigned>(puertopc));
    else
      consola_printf("Tarjeta VELKO no detectada en com%u\n\r", static_cast<unsigned>(puertopc));
    return 0;
  }
  color(10);
  consola_printf("RESET DE LA TARJETA VELKO\n\r");
  color(3);
  consola_printf("CARGANDO SOFTWARE\n\r");
  consola_printf("\n\r");
  barra_vacia();
  if (!cargar_ramint(programint.data(), carga)) {
    color(7);
    consola_printf("\n\rError en inicializacion de la tarjeta\n\r");
    return 0;
  }
  color(7);
  consola_printf(" OK!!\n\n\r");
  retardo_ms(100);
  baudios(9600);
  return 1;
}

void carga() {
  if (n == 16 || i == 255) {
    n = 0;
    barra_bloque();
  }
  ++i;
  ++n;
}
