#include "sim/eeprom.h"

namespace {

void cambiar(eeprom& e, std::uint16_t k, std::uint8_t valor, instante t) {
  e.celdas[k] = valor;
  if (e.aviso) e.aviso(e.ctx, static_cast<std::uint16_t>(eeprom_inicio + k), valor, t);
}

// Carries out the erase or programming of the current EPGM pulse once it has
// lasted the programming time; a shorter pulse leaves the array as it was.
void completar(eeprom& e, instante t) {
  constexpr std::uint8_t activo = pprog_eelat | pprog_epgm;
  if ((e.pprog & activo) != activo || e.hecho || !e.seleccionado) return;
  if (t - e.epgm_desde < eeprom_tiempo) return;
  e.hecho = true;
  instante cuando = e.epgm_desde + eeprom_tiempo;
  if (!(e.pprog & pprog_erase)) {
    cambiar(e, e.dir, static_cast<std::uint8_t>(e.celdas[e.dir] & e.dato), cuando);
    return;
  }
  std::uint16_t desde = 0, hasta = eeprom_tam;
  if (e.pprog & pprog_byte) {
    desde = e.dir;
    hasta = static_cast<std::uint16_t>(e.dir + 1);
  } else if (e.pprog & pprog_row) {
    desde = static_cast<std::uint16_t>(e.dir & ~0x0F);
    hasta = static_cast<std::uint16_t>(desde + 16);
  }
  for (std::uint16_t k = desde; k < hasta; ++k) cambiar(e, k, 0xFF, cuando);
}

}  // namespace

void eeprom_borrar_todo(eeprom& e) {
  e.celdas.fill(0xFF);
  eeprom_reset(e);
}

void eeprom_reset(eeprom& e) {
  e.pprog = 0;
  e.seleccionado = false;
  e.hecho = false;
}

bool eeprom_contiene(std::uint16_t dir) { return dir >= eeprom_inicio && dir < eeprom_inicio + eeprom_tam; }

std::uint8_t eeprom_leer(eeprom& e, std::uint16_t dir, instante t) {
  completar(e, t);
  // With EELAT set the array is cut off from the read path.
  if (e.pprog & pprog_eelat) return 0xFF;
  return e.celdas[dir - eeprom_inicio];
}

void eeprom_escribir(eeprom& e, std::uint16_t dir, std::uint8_t valor, instante t) {
  completar(e, t);
  // Only a write while latched and before EPGM selects the byte; any other write is lost.
  if ((e.pprog & (pprog_eelat | pprog_epgm)) != pprog_eelat) return;
  e.seleccionado = true;
  e.dir = static_cast<std::uint16_t>(dir - eeprom_inicio);
  e.dato = valor;
}

std::uint8_t eeprom_leer_pprog(eeprom& e, instante t) {
  completar(e, t);
  return e.pprog;
}

void eeprom_escribir_pprog(eeprom& e, std::uint8_t valor, instante t) {
  completar(e, t);
  std::uint8_t antes = e.pprog;
  // EPGM can only be turned on once EELAT is already on; asking for both in one
  // write sets neither.
  if ((valor & pprog_epgm) && !(antes & pprog_eelat))
    valor &= static_cast<std::uint8_t>(~(pprog_epgm | pprog_eelat));
  if ((valor & pprog_eelat) != (antes & pprog_eelat)) e.seleccionado = false;
  if ((valor & pprog_epgm) && !(antes & pprog_epgm)) {
    e.epgm_desde = t;
    e.hecho = false;
  }
  e.pprog = valor;
}
