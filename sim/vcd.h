// A Value Change Dump of the simulated board in simulated time (1 ns steps): the
// four ports bit by bit, each output, motor line and input as the language names
// them, DTR, and the two serial wires at bit level, for GTKWave, PulseView and sigrok.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "sim/traza.h"
#include "sim/trama.h"

// What the pins show at one moment: ports A to D (port D's bits 0 and 1 come
// from the serial wires, not from here) and DTR.
struct pines {
  std::array<std::uint8_t, 4> puertos{};
  bool dtr = false;
  bool operator==(const pines&) const = default;
};

struct vcd {
  std::unique_ptr<std::FILE, cierre_fichero> f;
  // The two wires as they were put on the line, fed through `onda::copia`:
  // the PC's TxD (the board's RxD, PD0) and the board's TxD (PD1).
  onda txd_pc, txd_placa;

  struct cambio {
    instante t;
    pines p;
  };
  std::deque<cambio> pendientes;  // pin changes not yet written, in time order
  pines ultimos;                  // the last ones queued

  // What the file shows so far.
  pines escritos;
  bool alto_pc = true, alto_placa = true;
  instante escrito = 0;  // the last timestamp written
};

// Creates (or empties) the file at `ruta` and writes the header and the levels at
// time 0: ports low, DTR low, both wires idle high. On failure says why in `error`.
bool vcd_abrir(vcd& v, const std::string& ruta, std::string& error);

// The pins at `t`, no earlier than the last call; a repeat of the same levels
// writes nothing. A null `v` does nothing.
void vcd_pines(vcd* v, instante t, const pines& p);

// Writes every change up to `hasta`, pins and wire edges in time order. Edges
// later than that wait: a frame's bits are known before they are on the wire.
void vcd_volcar(vcd* v, instante hasta);

// Writes everything up to `fin`, marks `fin` as the end of the dump and closes it.
void vcd_cerrar(vcd* v, instante fin);
