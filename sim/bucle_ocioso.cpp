#include "sim/bucle_ocioso.h"

#include <algorithm>

#include "sim/cpu_tablas.h"
#include "sim/placa.h"

namespace {

// Registers whose value changes only through the SCI, the timer or the outside
// (the line thread, between two runs of the board): never TCNT, PACNT, the wire
// levels of PORTD, SCDR or PPROG.
bool registro_quieto(std::uint8_t r) {
  switch (r) {
    case reg_porta:
    case reg_portc:
    case reg_portb:
    case reg_portcl:
    case reg_ddrc:
    case reg_ddrd:
    case reg_baud:
    case reg_sccr1:
    case reg_sccr2:
    case reg_scsr: return true;
    case reg_tcnt:
    case reg_tcnt + 1:
    case reg_pacnt: return false;
    default: return r >= reg_cforc && r < reg_pacnt;
  }
}

// A byte of code or data read without side effects: RAM, or the EEPROM while
// nothing is being programmed.
bool leer_sin_efectos(const placa& p, std::uint16_t dir, std::uint8_t& v) {
  if (dir < p.ram.size()) {
    v = p.ram[dir];
    return true;
  }
  if (eeprom_contiene(dir) && p.e.pprog == 0) {
    v = p.e.celdas[dir - eeprom_inicio];
    return true;
  }
  return false;
}

struct bucle {
  std::uint64_t ciclos = 0;  // of one iteration; 0 for no idle loop
  bool lee = false;          // it reads `dir` every iteration and branches on `mascara`
  std::uint16_t dir = 0;
  std::uint8_t mascara = 0;
  bool si_claros = false;    // BRCLR: loops while the masked bits are clear; BRSET: while set
};

// The instruction at the core's pc, if it branches or jumps to itself.
bucle reconocer(const placa& p) {
  const cpu6811& c = p.cpu;
  if (c.estado != estado_cpu::ejecutando) return {1};  // WAI or STOP: one idle cycle a step
  std::uint8_t b[5];
  for (int i = 0; i < 5; ++i)
    if (!leer_sin_efectos(p, static_cast<std::uint16_t>(c.pc + i), b[i])) return {};
  int n = 1;
  const instruccion* in = &pagina1[b[0]];
  if (in->op == o_pagina2) in = &pagina2[b[n++]];
  const std::uint8_t op1 = b[n];
  switch (in->op) {
    case o_bra:
      if (in->m == m_rel && op1 == 0xFE) return {in->ciclos};
      return {};
    case o_jmp:
      if (in->m == m_ext && (op1 << 8 | b[n + 1]) == c.pc) return {in->ciclos};
      return {};
    case o_brset:
    case o_brclr: {
      // Address byte, mask, offset: on itself when the offset takes it back over them all.
      const int largo = n + 3;
      if (b[n + 2] != static_cast<std::uint8_t>(-largo)) return {};
      std::uint16_t dir = op1;
      if (in->m == m_indx) dir = static_cast<std::uint16_t>(c.x + op1);
      else if (in->m == m_indy) dir = static_cast<std::uint16_t>(c.y + op1);
      return {in->ciclos, true, dir, b[n + 1], in->op == o_brclr};
    }
    default: return {};
  }
}

bool quieto(const placa& p, std::uint16_t dir) {
  if (dir < p.ram.size()) return true;
  if (dir >= registros_inicio && dir < registros_inicio + registros_tam)
    return registro_quieto(static_cast<std::uint8_t>(dir - registros_inicio));
  return false;
}

// Whether a timer event may matter before the loop would end by itself: the loop
// reads a timer register, an interrupt or the COP may act, or a compare moves a pin.
bool temporizador_cuenta(const placa& p, const bucle& b) {
  const temporizador& t = p.t;
  if (b.lee && b.dir >= registros_inicio && b.dir < registros_inicio + registros_tam &&
      temporizador_registro(static_cast<std::uint8_t>(b.dir - registros_inicio)))
    return true;
  if (!(p.cpu.ccr & ccr_i) && (t.tmsk1 || (t.tmsk2 & 0xF0))) return true;
  return t.cop_activo || t.tctl1 || t.oc1m;
}

// The first board cycle at which something the loop depends on may change.
std::uint64_t proximo_suceso(const placa& p, const bucle& b) {
  std::uint64_t e = ciclo_desde(sci_proximo_cambio(p.s));
  const bool reloj = p.cpu.estado != estado_cpu::parado;  // STOP halts the timer
  if (reloj && temporizador_cuenta(p, b) && p.t.proximo != nunca)
    e = std::min(e, p.ciclos + (p.t.proximo - p.t.ciclos));
  return e;
}

// An interrupt the chip would take at the next boundary.
bool interrupcion_pendiente(const placa& p) {
  return !(p.cpu.ccr & ccr_i) && placa_fuentes_pendientes(p);
}

}  // namespace

void bucle_saltar(placa& p, std::uint64_t tope) {
  p.ocio_hasta = 0;
  const bucle b = reconocer(p);
  if (!b.ciclos || (b.lee && !quieto(p, b.dir)) || p.e.pprog || interrupcion_pendiente(p) || p.t.cop_vencido) return;
  if (b.lee) {
    // The value the next iteration reads, read as it would read it: the step just
    // run may have seen it before an event changed it.
    const std::uint8_t v = placa_leer(p, b.dir);
    if (b.si_claros ? (v & b.mascara) != 0 : (~v & b.mascara) != 0) return;
  }
  const std::uint64_t e = proximo_suceso(p, b);
  p.ocio_hasta = e;
  if (!p.saltar) return;
  const std::uint64_t fin = std::min(e, tope);
  if (fin <= p.ciclos + b.ciclos) return;
  // Every skipped iteration starts and ends before `fin`; the one that meets the
  // event runs as usual.
  const std::uint64_t n = (fin - 1 - p.ciclos) / b.ciclos * b.ciclos;
  p.ciclos += n;
  p.cpu.ciclos += n;
  if (p.cpu.estado != estado_cpu::parado) temporizador_avanzar(p.t, n);
  p.ciclos_saltados += n;
}
