// The 68HC11's bootstrap firmware, by its behaviour on the line rather than by its
// ROM code: SCI at E/256 with a BREAK, then a start byte decides: 0xFF loads 256
// bytes into RAM with an echo each and runs them, 0x00 runs the EEPROM, 0x55 the RAM.
#pragma once

#include <cstdint>

#include "sim/tiempo.h"

struct placa;

struct firmware {
  enum class fase : std::uint8_t { espera, carga };
  fase f = fase::espera;
  int cargados = 0;           // bytes of the download stored so far
  bool eco_pendiente = false; // a stored byte waits for the transmitter to take its echo
  std::uint8_t eco = 0;
};

// The firmware takes the chip as it leaves reset.
void firmware_arrancar(placa& p);

// Lets the firmware act on the SCI at the board's current time, then lets time run
// on to what it waits for, no further than `hasta`.
void firmware_paso(placa& p, instante hasta);
