#include "link/bootstrp.h"

#include <cstddef>

#include "link/bootstrp_errores.h"
#include "link/serie.h"
#include "platform/reloj.h"
#include "s19/s19.h"

namespace {

std::int16_t nerror = 0;

constexpr std::int16_t plazo_break_reset = 4;
constexpr std::int16_t plazo_break_descarga = 40;
constexpr std::int16_t plazo_eco = 5;
constexpr unsigned pulso_reset_ms = 300;
constexpr unsigned pausa_tras_break_ms = 100;
constexpr std::size_t tam_ramint = 256;

}  // namespace

void fijar_nerror_bootstrp(std::int16_t codigo) { nerror = codigo; }

// DTR holds the 68HC11 in reset; releasing it starts the bootstrap firmware, which
// answers with a BREAK.
void resetqm6811() {
  dtr_on();
  retardo_ms(pulso_reset_ms);
  dtr_off();
}

int okreset() {
  resetqm6811();
  return wait_break(plazo_break_reset) ? 1 : 0;
}

int jump_eeprom() {
  if (!okreset()) return 0;
  enviar_car(0x00);
  return 1;
}

int jump_ram() {
  if (!okreset()) return 0;
  enviar_car(0x55);
  return 1;
}

int cargar_ramint(const byte* ramint, byte_callback car) {
  nerror = 0;
  baudios(7680);
  vaciar_buffer();
  resetqm6811();
  if (!wait_break(plazo_break_descarga)) {
    nerror = e_sin_break;
    return 0;
  }
  retardo_ms(pausa_tras_break_ms);
  enviar_car(static_cast<char>(0xFF));
  for (std::size_t i = 0; i < tam_ramint; ++i) {
    enviar_car(static_cast<char>(ramint[i] & 0xFF));
    std::int16_t timeout = 0;
    byte eco = static_cast<unsigned char>(leer_car_plazo(plazo_eco, &timeout));
    if (timeout) {
      nerror = e_no_responde;
      return 0;
    }
    // The whole entry is compared: one above 255 can never match its echo.
    if (ramint[i] != eco) {
      nerror = e_transmision;
      return 0;
    }
    car();
  }
  return 1;
}

const char* getloaderror() {
  if (nerror == e_error_s19) return geterrors19();
  return mensaje_bootstrp(nerror);
}
