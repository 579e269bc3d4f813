#include "link/qmserver.h"

#include <algorithm>

#include "link/serie.h"
#include "platform/reloj.h"

namespace {

enum : std::uint8_t { c_leer = 0x41, c_escribir = 0x42, c_saltar = 0x43, c_vivo = 0x44, c_eeprom = 0x45 };
constexpr std::uint8_t respuesta_vivo = 0x4A;
constexpr std::int16_t plazo_respuesta = 5;
constexpr std::int16_t plazo_eco_eeprom = 30;

void enviar(std::uint8_t b) { enviar_car(static_cast<char>(b)); }

// 16-bit values travel low byte first.
void enviar_palabra(std::uint16_t v) {
  enviar(static_cast<std::uint8_t>(v & 0xFF));
  enviar(static_cast<std::uint8_t>(v >> 8));
}

void cabecera(std::uint8_t orden, std::uint16_t dir, std::uint16_t tam) {
  enviar(orden);
  enviar_palabra(dir);
  enviar_palabra(tam);
}

// One answer byte as its unsigned value, or -1 on a time-out.
int recibir(std::int16_t plazo) {
  std::int16_t timeout = 0;
  char c = leer_car_plazo(plazo, &timeout);
  return timeout ? -1 : static_cast<unsigned char>(c);
}

// Ten bits at the server's 9600 baud, in nanoseconds.
constexpr tiempo_ns tiempo_byte = 10 * 1000000000ll / 9600;
// The request of a read: the command, the address and the count.
constexpr int bytes_peticion = 5;

// The reply to a read is its `tam` bytes and nothing else: a byte more while the
// exchange could still be on the line means that one taken was not the server's (a
// stray byte just ahead of the reply would be read as the reply). That window runs
// two byte times past the request and the reply as the line carries them, counted
// from the request, and at least two byte times past the last byte taken.
bool byte_de_mas(tiempo_ns peticion, std::uint16_t tam) {
  const tiempo_ns fin = std::max(peticion + tiempo_byte * (bytes_peticion + tam + 2), reloj_ahora() + tiempo_byte * 2);
  return car_antes_de(fin) != 0;
}

}  // namespace

void hacer_nada() {}

int qmalive() {
  vaciar_buffer();
  enviar(c_vivo);
  return recibir(plazo_respuesta) == respuesta_vivo ? 1 : 0;
}

void qmsend_block(std::uint16_t dir, std::uint16_t tam, const byte* buff, byte_callback sendcar) {
  cabecera(c_escribir, dir, tam);
  for (std::uint16_t i = 0; i < tam; ++i) {
    enviar(static_cast<std::uint8_t>(buff[i] & 0xFF));
    sendcar();
  }
}

int qmreceive_block(std::uint16_t dir, std::uint16_t tam, byte* buff, byte_callback reccar) {
  vaciar_buffer();
  const tiempo_ns peticion = reloj_ahora();
  cabecera(c_leer, dir, tam);
  for (std::uint16_t i = 0; i < tam; ++i) {
    int b = recibir(plazo_respuesta);
    if (b < 0) {
      buff[i] = 0;
      return 0;
    }
    buff[i] = static_cast<byte>(b);
    reccar();
  }
  if (tam > 0 && byte_de_mas(peticion, tam)) return 0;
  return 1;
}

// Longer than the server's programming delay of 40128 E cycles at 2 MHz.
constexpr unsigned ms_programar_eeprom = 25;

int qmsave_eeprom(std::uint16_t dir, std::uint16_t tam, const byte* buff, byte_callback eeprcar) {
  vaciar_buffer();
  cabecera(c_eeprom, dir, tam);
  for (std::uint16_t i = 0; i < tam; ++i) {
    auto dato = static_cast<std::uint8_t>(buff[i] & 0xFF);
    enviar(dato);
    // The echo says the server received the byte, not that the EEPROM holds it.
    if (recibir(plazo_eco_eeprom) != dato) return 0;
    eeprcar();
  }
  // The server echoes each byte before it programs it; let the last one finish
  // (about 20 ms), or the next command would overrun its receiver and be lost.
  if (tam > 0) retardo_ms(ms_programar_eeprom);
  return 1;
}

void qmexecute(std::uint16_t dir) {
  enviar(c_saltar);
  enviar_palabra(dir);
}

void qmsend_byte(std::uint16_t dir, byte valor) { qmsend_block(dir, 1, &valor, hacer_nada); }

int qmreceive_byte(std::uint16_t dir, byte* valor) { return qmreceive_block(dir, 1, valor, hacer_nada); }
