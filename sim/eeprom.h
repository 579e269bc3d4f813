// The 68HC11's 512-byte EEPROM at $B600-$B7FF and its PPROG register. The array
// changes only as the chip changes it: latch with EELAT, select with a write,
// then hold EPGM for the programming time; erasing sets bits, programming clears them.
#pragma once

#include <array>
#include <cstdint>

#include "sim/tiempo.h"

inline constexpr std::uint16_t eeprom_inicio = 0xB600;
inline constexpr std::uint16_t eeprom_tam = 0x200;
inline constexpr std::uint8_t reg_pprog = 0x3B;

// PPROG bits.
enum : std::uint8_t {
  pprog_odd = 0x80, pprog_even = 0x40, pprog_byte = 0x10, pprog_row = 0x08,
  pprog_erase = 0x04, pprog_eelat = 0x02, pprog_epgm = 0x01,
};

// How long EPGM must stay on for an erase or a programming to take.
inline constexpr instante eeprom_tiempo = 10'000'000;

struct eeprom {
  std::array<std::uint8_t, eeprom_tam> celdas{};
  std::uint8_t pprog = 0;
  bool seleccionado = false;  // a write latched an address since EELAT was set
  std::uint16_t dir = 0;      // offset of the latched byte
  std::uint8_t dato = 0xFF;   // latched data, for programming
  instante epgm_desde = 0;
  bool hecho = false;         // the operation of this EPGM pulse has taken place

  // Told of each cell the array changes, with its address and new value.
  void (*aviso)(void* ctx, std::uint16_t dir, std::uint8_t valor, instante t) = nullptr;
  void* ctx = nullptr;
};

// Array erased (all 0xFF), PPROG clear. The hook is kept.
void eeprom_borrar_todo(eeprom& e);

// PPROG back to its reset value, the array kept (it is non-volatile).
void eeprom_reset(eeprom& e);

bool eeprom_contiene(std::uint16_t dir);

std::uint8_t eeprom_leer(eeprom& e, std::uint16_t dir, instante t);
void eeprom_escribir(eeprom& e, std::uint16_t dir, std::uint8_t valor, instante t);

std::uint8_t eeprom_leer_pprog(eeprom& e, instante t);
void eeprom_escribir_pprog(eeprom& e, std::uint8_t valor, instante t);
