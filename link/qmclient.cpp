#include "link/qmclient.h"

#include "link/qmserver.h"

namespace {

// What the last exchange that expected an answer said about the server.
std::int16_t conexion = 0;

int resultado(int r) {
  conexion = r ? 1 : 0;
  return conexion;
}

}  // namespace

void reiniciar_qmclient() { conexion = 0; }

int check_conexion() { return resultado(qmalive()); }

int hay_conexion() { return conexion; }

int load(byte* valor, std::uint16_t dir) {
  if (!conexion) return 0;
  return resultado(qmreceive_byte(dir, valor));
}

int load_block(byte* buff, std::uint16_t tam, std::uint16_t dir, byte_callback reccar) {
  if (!conexion) return 0;
  return resultado(qmreceive_block(dir, tam, buff, reccar));
}

void store(byte valor, std::uint16_t dir) {
  if (conexion) qmsend_byte(dir, valor);
}

void store_block(const byte* buff, std::uint16_t tam, std::uint16_t dir, byte_callback sendcar) {
  if (conexion) qmsend_block(dir, tam, buff, sendcar);
}

int store_block_eeprom(const byte* buff, std::uint16_t tam, std::uint16_t dir, byte_callback eeprcar) {
  if (!conexion) return 0;
  return resultado(qmsave_eeprom(dir, tam, buff, eeprcar));
}

void execute(std::uint16_t dir) {
  if (conexion) qmexecute(dir);
}
