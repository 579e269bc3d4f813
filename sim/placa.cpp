#include "sim/placa.h"

#include <algorithm>

#include "sim/bucle_ocioso.h"
#include "sim/interrupciones.h"
#include "sim/vcd.h"

namespace {

constexpr std::uint16_t ram_tam = 0x100;

// Bootstrap-mode vectors at $BFD6-$BFFF point to three-byte jump slots that a
// program keeps in RAM ($00C4 for the SCI up to $00FD for the clock monitor);
// reset enters the firmware at $BF40. $BFC0-$BFD5 hold no vectors.
std::uint8_t leer_vector(std::uint16_t dir) {
  if (dir < 0xBFD6) return 0xFF;
  std::uint16_t destino = dir >= 0xBFFE ? 0xBF40 : static_cast<std::uint16_t>(0x00C4 + (dir - 0xBFD6) / 2 * 3);
  return static_cast<std::uint8_t>(dir & 1 ? destino & 0xFF : destino >> 8);
}

// Port C pins: the outputs DDRC selects, the input lines elsewhere.
std::uint8_t pines_portc(const placa& p) {
  return static_cast<std::uint8_t>((p.portc & p.ddrc) | (p.entradas & ~p.ddrc));
}

// The pins as a probe on the board would see them, for the waveform; PD0 and PD1
// are the serial wires, which it records by themselves.
void notar_pines(placa& p) {
  if (!p.ondas) return;
  pines n;
  n.puertos = placa_pines(p);
  n.dtr = p.dtr;
  vcd_pines(p.ondas, placa_ahora(p), n);
}

}  // namespace

std::array<std::uint8_t, 4> placa_pines(const placa& p) {
  return {temporizador_porta(p.t), p.portb, pines_portc(p), static_cast<std::uint8_t>(p.portd & p.ddrd & 0x3C)};
}

namespace {

// Pins of port D bits 2-5 have nothing wired that drives them on the board: they
// read 0 while inputs (port A's input pins are the timer's, see temporizador.h).
std::uint8_t leer_portd(placa& p) {
  instante t = placa_ahora(p);
  std::uint8_t v = static_cast<std::uint8_t>(p.portd & p.ddrd & 0x3C);
  // PD0 and PD1 carry RxD and TxD: with the SCI on them they read the wire.
  bool rxd = onda_alta(p.s.rxd, t);
  bool txd = onda_alta(p.s.txd, t);
  if ((p.s.sccr2 & sccr2_re) || !(p.ddrd & 0x01)) v |= rxd ? 0x01 : 0;
  else v |= p.portd & 0x01;
  if (p.s.sccr2 & sccr2_te) v |= txd ? 0x02 : 0;
  else if (p.ddrd & 0x02) v |= p.portd & 0x02;
  else v |= 0x02;
  return v;
}

// The board's time and the timer brought up to board cycle `ciclo`.
void vivir_hasta(placa& p, std::uint64_t ciclo) {
  if (ciclo <= p.ciclos) return;
  const std::uint64_t d = ciclo - p.ciclos;
  p.ciclos = ciclo;
  temporizador_avanzar(p.t, d);
}

// A register or EEPROM access lands in its own E cycle of the instruction (the core
// says which): the board's time and the timer live up to it first, so that a TCNT
// read gives the count of that cycle and a TOCx write compares from it on. What it
// reads or writes may change what the board must look at: the core's run ends after
// this instruction.
void al_ciclo_del_acceso(placa& p) {
  if (!p.en_marcha) return;
  cpu_parar(p.cpu);
  vivir_hasta(p, p.desfase + p.cpu.ciclos + p.cpu.fase);
}

std::uint8_t leer_registro(placa& p, std::uint8_t r) {
  al_ciclo_del_acceso(p);
  instante t = placa_ahora(p);
  if (temporizador_registro(r)) return temporizador_leer(p.t, r);
  switch (r) {
    case reg_portc:
    case reg_portcl: return pines_portc(p);
    case reg_portb: return p.portb;
    case reg_ddrc: return p.ddrc;
    case reg_portd: return leer_portd(p);
    case reg_ddrd: return p.ddrd;
    case reg_baud:
    case reg_sccr1:
    case reg_sccr2:
    case reg_scsr:
    case reg_scdr: return sci_leer(p.s, r, t);
    case reg_pprog: return eeprom_leer_pprog(p.e, t);
    default: return p.registros[r];
  }
}

// RBOOT, MDA and IRV change only in the special modes, where SMOD can be cleared
// (never set); PSEL only while interrupts are masked.
void escribir_hprio(placa& p, std::uint8_t v) {
  std::uint8_t h = p.registros[reg_hprio];
  if (h & hprio_smod)
    h = static_cast<std::uint8_t>((v & 0xB0) | (v & h & hprio_smod) | (h & hprio_psel));
  if (p.cpu.ccr & ccr_i) h = static_cast<std::uint8_t>((h & ~hprio_psel) | (v & hprio_psel));
  p.registros[reg_hprio] = h;
  p.t.especial = h & hprio_smod;
  // Out of the special modes the vectors are fetched from the top of memory.
  if (!p.t.especial) p.cpu.vectores = 0xFFC0;
}

void escribir_registro(placa& p, std::uint8_t r, std::uint8_t v) {
  al_ciclo_del_acceso(p);
  instante t = placa_ahora(p);
  traza_direccion(p.tr, t, "write", registros_inicio + r, v);
  if (temporizador_registro(r)) {
    temporizador_escribir(p.t, r, v);
    notar_pines(p);
    return;
  }
  switch (r) {
    case reg_portc: p.portc = v; break;
    case reg_portb: p.portb = v; break;
    case reg_ddrc: p.ddrc = v; break;
    case reg_portd: p.portd = static_cast<std::uint8_t>(v & 0x3F); break;
    case reg_ddrd: p.ddrd = static_cast<std::uint8_t>(v & 0x3F); break;
    case reg_baud:
    case reg_sccr1:
    case reg_sccr2:
    case reg_scsr:
    case reg_scdr: sci_escribir(p.s, r, v, t); break;
    case reg_pprog: eeprom_escribir_pprog(p.e, v, t); break;
    case reg_hprio: escribir_hprio(p, v); break;
    case reg_test1:
      // TEST1 is writable in the special modes only.
      if (p.registros[reg_hprio] & hprio_smod) p.registros[r] = v;
      break;
    case reg_portcl:
    case reg_config: break;  // read-only here: CONFIG is itself an EEPROM cell
    default: p.registros[r] = v; break;
  }
  notar_pines(p);
}

std::uint8_t bus_leer(void* ctx, std::uint16_t dir) { return placa_leer(*static_cast<placa*>(ctx), dir); }
void bus_escribir(void* ctx, std::uint16_t dir, std::uint8_t v) { placa_escribir(*static_cast<placa*>(ctx), dir, v); }

void aviso_rotura(void* ctx, instante t) { traza_evento(static_cast<placa*>(ctx)->tr, t, "break"); }
void aviso_eeprom(void* ctx, std::uint16_t dir, std::uint8_t v, instante t) {
  traza_direccion(static_cast<placa*>(ctx)->tr, t, "eeprom", dir, v);
}

// The chip's state as reset leaves it, at the board's current time.
void reiniciar_chip(placa& p) {
  instante t = placa_ahora(p);
  sci_reset(p.s, t);
  eeprom_reset(p.e);
  p.registros.fill(0);
  p.registros[reg_pioc] = 0x03;   // EGA and INVB
  p.registros[reg_spcr] = 0x04;
  p.registros[reg_hprio] = 0xE5;  // bootstrap mode: RBOOT, SMOD and MDA set
  p.registros[reg_init] = 0x01;   // RAM at $0000, registers at $1000
  p.registros[reg_test1] = test1_disr;  // special modes start with COP resets inhibited
  p.registros[reg_config] = p.config;
  temporizador_reset(p.t, p.config & config_nocop, true);
  p.cpu.vectores = vectores_arranque;  // the mode pins choose bootstrap mode at every reset
  p.portb = p.portc = p.ddrc = p.portd = p.ddrd = 0;
  p.fw = firmware{};
  notar_pines(p);
}

void arrancar_si_libre(placa& p) {
  if (p.dtr) {
    p.modo = modo_placa::reset;
    return;
  }
  firmware_arrancar(p);
}

// A COP time-out resets the chip, RAM kept, and fetches the COP failure vector
// ($BFFA in bootstrap mode, which points at the RAM slot $00FA).
void reset_cop(placa& p) {
  traza_evento(p.tr, placa_ahora(p), "reset");
  reiniciar_chip(p);
  const std::uint16_t v = static_cast<std::uint16_t>(vectores_arranque + vector_cop);
  cpu_reset(p.cpu, static_cast<std::uint16_t>(placa_leer(p, v) << 8 | placa_leer(p, static_cast<std::uint16_t>(v + 1))));
  p.modo = modo_placa::programa;
}

// After the core ran: the pins the compares may have moved, the COP, and the
// interrupt that the chip serves first, if any.
void tras_correr(placa& p) {
  notar_pines(p);
  if (p.t.cop_vencido) {
    p.t.cop_vencido = false;
    if (!(p.registros[reg_test1] & test1_disr)) {
      reset_cop(p);
      return;
    }
  }
  if (p.cpu.ccr & ccr_i) return;
  if (p.s.sccr2 & 0xF0) sci_sincronizar(p.s, placa_ahora(p));
  const std::uint16_t vector = interrupcion_elegida(placa_fuentes_pendientes(p), p.registros[reg_hprio]);
  const std::uint64_t antes = p.cpu.ciclos;
  if (vector && cpu_interrumpir(p.cpu, vector, true)) {
    const std::uint64_t m = p.cpu.ciclos - antes;
    p.ciclos += m;
    temporizador_avanzar(p.t, m);
  }
}

// One idle cycle of a core that waits (WAI) or is stopped (STOP halts the timer's clock).
void paso_quieto(placa& p) {
  const bool parado = p.cpu.estado == estado_cpu::parado;
  const auto n = static_cast<std::uint64_t>(cpu_paso(p.cpu));
  p.ciclos += n;
  if (!parado) temporizador_avanzar(p.t, n);
  tras_correr(p);
}

// The core runs on by itself up to the first cycle at which something outside it may
// change what it does: the timer's next event (a flag, a pin, the COP), the SCI's next
// change while its interrupts may be taken, or `tope`. A register access, I cleared,
// WAI or STOP end the run sooner (see cpu_correr). Returns true when it ended on an
// instruction that loops on itself.
bool tramo_programa(placa& p, std::uint64_t tope) {
  std::uint64_t fin = tope;
  if (p.t.proximo != nunca) fin = std::min(fin, p.ciclos + (p.t.proximo - p.t.ciclos));
  if (!(p.cpu.ccr & ccr_i) && (p.s.sccr2 & 0xF0)) fin = std::min(fin, ciclo_desde(sci_proximo_cambio(p.s)));
  p.desfase = p.ciclos - p.cpu.ciclos;
  p.en_marcha = true;
  const bool en_si_mismo = cpu_correr(p.cpu, p.cpu.ciclos + (fin > p.ciclos ? fin - p.ciclos : 1));
  p.en_marcha = false;
  vivir_hasta(p, p.desfase + p.cpu.ciclos);
  tras_correr(p);
  return en_si_mismo;
}

}  // namespace

bool placa_saltos_por_omision = true;

void placa_iniciar(placa& p, traza* tr) {
  p.tr = tr;
  p.saltar = placa_saltos_por_omision;
  p.ocio_hasta = 0;
  p.ciclos_saltados = 0;
  p.ondas = nullptr;
  p.ciclos = 0;
  p.modo = modo_placa::apagada;
  p.dtr = false;
  p.entradas = 0xFF;
  p.ram.fill(0);
  p.s = sci{};
  p.s.aviso_rotura = aviso_rotura;
  p.s.ctx = &p;
  p.e = eeprom{};
  eeprom_borrar_todo(p.e);
  p.t = temporizador{};
  p.e.aviso = aviso_eeprom;
  p.e.ctx = &p;
  p.cpu = cpu6811{};
  p.cpu.bus = bus6811{&p, bus_leer, bus_escribir};
  // The internal RAM is plain memory: the core reaches it without a call.
  p.cpu.bus.directo_leer[0] = p.ram.data();
  p.cpu.bus.directo_escribir[0] = p.ram.data();
  p.cpu.vectores = vectores_arranque;
  reiniciar_chip(p);
}

void placa_encender(placa& p) {
  if (p.modo != modo_placa::apagada) return;
  traza_valor(p.tr, placa_ahora(p), "power", 1);
  // Internal RAM comes up with no program in it.
  p.ram.fill(0);
  reiniciar_chip(p);
  arrancar_si_libre(p);
}

void placa_apagar(placa& p) {
  if (p.modo == modo_placa::apagada) return;
  traza_valor(p.tr, placa_ahora(p), "power", 0);
  reiniciar_chip(p);
  p.modo = modo_placa::apagada;
}

void placa_fijar_dtr(placa& p, bool alto) {
  if (alto == p.dtr) return;
  p.dtr = alto;
  notar_pines(p);
  if (p.modo == modo_placa::apagada) return;
  if (alto) {
    traza_evento(p.tr, placa_ahora(p), "reset");
    reiniciar_chip(p);
    p.modo = modo_placa::reset;
  } else {
    arrancar_si_libre(p);
  }
}

void placa_pulsar_reset(placa& p) {
  if (p.modo == modo_placa::apagada) return;
  traza_evento(p.tr, placa_ahora(p), "reset");
  reiniciar_chip(p);
  arrancar_si_libre(p);
}

void placa_encender_cargada(placa& p, const std::uint16_t* imagen) {
  if (p.modo != modo_placa::apagada) return;
  traza_valor(p.tr, placa_ahora(p), "power", 1);
  reiniciar_chip(p);
  for (std::size_t i = 0; i < p.ram.size(); ++i) p.ram[i] = static_cast<std::uint8_t>(imagen[i]);
  // The SCI as the firmware leaves it after a download: E / 256, transmitter and
  // receiver on, everything sent.
  p.s.baud = 0x22;
  p.s.rx.bit = sci_bit(p.s);
  p.s.sccr2 = sccr2_te | sccr2_re;
  placa_ejecutar(p, 0x0000);
}

void placa_fijar_entradas(placa& p, std::uint8_t nivel) {
  if (nivel != p.entradas) traza_valor(p.tr, placa_ahora(p), "entradas", nivel);
  p.entradas = nivel;
  notar_pines(p);
}

void placa_grabar_ondas(placa& p, vcd& v) {
  p.ondas = &v;
  p.s.rxd.copia = &v.txd_pc;
  p.s.txd.copia = &v.txd_placa;
  notar_pines(p);
}

void placa_fijar_pin_a(placa& p, int bit, bool alto) {
  temporizador_fijar_pin(p.t, bit, alto);
  notar_pines(p);
}

void placa_ejecutar(placa& p, std::uint16_t pc) {
  cpu_reset(p.cpu, pc);
  p.cpu.vectores = vectores_arranque;
  p.cpu.sp = 0x00FF;
  p.modo = modo_placa::programa;
}

void placa_avanzar(placa& p, instante hasta) {
  const std::uint64_t tope = static_cast<std::uint64_t>(std::max<instante>(hasta, 0) / ns_por_ciclo);
  while (p.ciclos < tope) {
    switch (p.modo) {
      case modo_placa::apagada:
      case modo_placa::reset:
        p.ciclos = tope;  // reset holds the timer too
        p.ocio_hasta = nunca;
        break;
      case modo_placa::firmware: {
        const std::uint64_t antes = p.ciclos;
        firmware_paso(p, static_cast<instante>(tope) * ns_por_ciclo);
        temporizador_avanzar(p.t, p.ciclos - antes);
        p.t.cop_vencido = false;  // the firmware runs with DISR set: no COP reset
        // Waiting for a byte it sleeps until the SCI changes; see firmware_paso.
        p.ocio_hasta = p.modo != modo_placa::firmware || p.fw.eco_pendiente ? 0 : ciclo_desde(sci_proximo_cambio(p.s));
        break;
      }
      case modo_placa::programa: {
        const std::uint16_t pc = p.cpu.pc;
        bool en_si_mismo;
        if (p.cpu.estado == estado_cpu::ejecutando) {
          en_si_mismo = tramo_programa(p, tope);
        } else {
          paso_quieto(p);
          en_si_mismo = p.cpu.pc == pc;
        }
        if (p.modo == modo_placa::programa && en_si_mismo) bucle_saltar(p, tope);
        else p.ocio_hasta = 0;
        break;
      }
    }
  }
  sci_sincronizar(p.s, placa_ahora(p));
}

std::uint16_t placa_fuentes_pendientes(const placa& p) {
  std::uint16_t r = temporizador_pendientes(p.t);
  if ((p.s.sccr2 & 0xF0) && sci_interrupcion(p.s)) r |= fuente_sci;
  return r;
}

instante placa_ociosa_hasta(const placa& p) {
  if (!p.saltar) return placa_ahora(p);  // runs every cycle in real time, as a busy board
  if (p.modo == modo_placa::apagada || p.modo == modo_placa::reset || p.ocio_hasta == nunca) return siempre;
  return static_cast<instante>(std::max(p.ocio_hasta, p.ciclos)) * ns_por_ciclo;
}

std::uint8_t placa_leer(placa& p, std::uint16_t dir) {
  if (dir < ram_tam) return p.ram[dir];
  if (dir >= registros_inicio && dir < registros_inicio + registros_tam)
    return leer_registro(p, static_cast<std::uint8_t>(dir - registros_inicio));
  if (eeprom_contiene(dir)) {
    al_ciclo_del_acceso(p);
    return eeprom_leer(p.e, dir, placa_ahora(p));
  }
  if (dir >= vectores_arranque && dir <= 0xBFFF) return leer_vector(dir);
  return 0xFF;
}

void placa_escribir(placa& p, std::uint16_t dir, std::uint8_t valor) {
  if (dir < ram_tam) {
    p.ram[dir] = valor;
  } else if (dir >= registros_inicio && dir < registros_inicio + registros_tam) {
    escribir_registro(p, static_cast<std::uint8_t>(dir - registros_inicio), valor);
  } else if (eeprom_contiene(dir)) {
    al_ciclo_del_acceso(p);
    eeprom_escribir(p.e, dir, valor, placa_ahora(p));
  }
}
