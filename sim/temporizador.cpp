#include "sim/temporizador.h"

#include <algorithm>

#include "sim/tiempo.h"

namespace {

enum : std::size_t { cita_tof = 0, cita_oc1 = 1, cita_rti = 6, cita_cop = 7, cita_pa = 8 };

constexpr std::uint8_t porta = 0x00;
constexpr std::uint8_t tmsk2_pr = 0x03;
// OPTION bits that normal modes protect: IRQE, DLY, CR1, CR0.
constexpr std::uint8_t option_protegidos = 0x33;

// The prescaler's divide factor, from PR1:PR0.
std::uint64_t preescala(const temporizador& t) {
  static constexpr std::uint64_t factor[] = {1, 4, 8, 16};
  return factor[t.tmsk2 & tmsk2_pr];
}

std::uint16_t tcnt_en(const temporizador& t, std::uint64_t c) {
  const std::uint64_t p = preescala(t);
  return static_cast<std::uint16_t>(t.tcnt_base + (c / p - t.tcnt_desde / p));
}

// The level of PA7, the pulse accumulator's input.
bool pai(const temporizador& t) {
  const std::uint8_t v = (t.pactl & pactl_ddra7) ? t.pa_salida : t.pa_externo;
  return v & 0x80;
}

// Gated mode counts E/64 ticks while PAI is high (PEDGE 0) or low (PEDGE 1).
bool compuerta_abierta(const temporizador& t) {
  if ((t.pactl & (pactl_paen | pactl_pamod)) != (pactl_paen | pactl_pamod)) return false;
  return pai(t) != static_cast<bool>(t.pactl & pactl_pedge);
}

std::uint8_t pacnt_en(const temporizador& t, std::uint64_t c) {
  if (!compuerta_abierta(t)) return t.pacnt_base;
  return static_cast<std::uint8_t>(t.pacnt_base + (c / ciclos_pa - t.pa_desde / ciclos_pa));
}

// Takes the count up to `c` into the base, before anything changes what it counts.
void fijar_pa(temporizador& t, std::uint64_t c) {
  t.pacnt_base = pacnt_en(t, c);
  t.pa_desde = c;
}

// The first cycle after `c` at which TCNT becomes `v`.
std::uint64_t cuando_vale(const temporizador& t, std::uint64_t c, std::uint16_t v) {
  const std::uint64_t p = preescala(t);
  std::uint64_t k = static_cast<std::uint16_t>(v - tcnt_en(t, c));
  if (k == 0) k = 0x10000;
  return (c / p + k) * p;
}

// Plans every event strictly after `c`.
void planificar(temporizador& t, std::uint64_t c) {
  t.citas[cita_tof] = cuando_vale(t, c, 0x0000);
  for (std::size_t i = 0; i < 5; ++i) {
    std::uint64_t cita = cuando_vale(t, c, t.toc[i]);
    // The comparator matches on every E cycle of an equal count, not only as the count
    // begins: a TOCx written while TCNT still holds its value matches in that count.
    const std::uint64_t escrito = t.toc_escrito[i];
    if (escrito > c && tcnt_en(t, escrito) == t.toc[i]) cita = std::min(cita, escrito);
    t.citas[cita_oc1 + i] = cita;
  }
  const std::uint64_t rti = ciclos_rti << (t.pactl & 0x03);
  t.citas[cita_rti] = (c / rti + 1) * rti;
  if (t.cop_activo) {
    const std::uint64_t n = 1ull << (2 * (t.option & 0x03));
    t.citas[cita_cop] = std::max((t.cop_desde + n) * ciclos_cop, (c / ciclos_cop + 1) * ciclos_cop);
  } else {
    t.citas[cita_cop] = nunca;
  }
  if (compuerta_abierta(t)) {
    std::uint64_t k = 256 - pacnt_en(t, c);
    t.citas[cita_pa] = (c / ciclos_pa + k) * ciclos_pa;
  } else {
    t.citas[cita_pa] = nunca;
  }
  t.proximo = *std::min_element(t.citas.begin(), t.citas.end());
}

// PA7 went from `antes` to its present level: the pulse accumulator's edge.
void flanco_pai(temporizador& t, bool antes) {
  const bool ahora = pai(t);
  if (antes == ahora || !(t.pactl & pactl_paen)) return;
  const bool subida = ahora;
  const bool pedge = t.pactl & pactl_pedge;
  if (t.pactl & pactl_pamod) {
    // Gated: the edge that closes the gate sets PAIF.
    if (subida == pedge) t.tflg2 |= tflg2_paif;
  } else if (subida == pedge) {
    // Event counting: PEDGE 0 counts falling edges, 1 rising ones.
    t.tflg2 |= tflg2_paif;
    if (++t.pacnt_base == 0) t.tflg2 |= tflg2_paovf;
  }
}

// What the chip drives on port A changes to `nuevo` at `c`.
void poner_salida(temporizador& t, std::uint64_t c, std::uint8_t nuevo) {
  const bool antes = pai(t);
  fijar_pa(t, c);
  t.pa_salida = static_cast<std::uint8_t>(nuevo & 0xF8);
  flanco_pai(t, antes);
}

// The pin action of OC2 to OC5 (`i` 1 to 4, on PA6 down to PA3) from TCTL1.
std::uint8_t accion_ocx(const temporizador& t, int i, std::uint8_t v) {
  const int desp = 2 * (4 - i);
  const auto bit = static_cast<std::uint8_t>(0x80 >> i);
  switch ((t.tctl1 >> desp) & 0x03) {
    case 1: return static_cast<std::uint8_t>(v ^ bit);
    case 2: return static_cast<std::uint8_t>(v & ~bit);
    case 3: return static_cast<std::uint8_t>(v | bit);
    default: return v;
  }
}

// The pin actions of the compares in `que` (bit 7 OC1 ... bit 3 OC5) at `c`.
// OC1 acts last: when it and another compare change one pin together, OC1 wins.
void acciones(temporizador& t, std::uint64_t c, std::uint8_t que) {
  std::uint8_t v = t.pa_salida;
  for (int i = 1; i < 5; ++i)
    if (que & (0x80 >> i)) v = accion_ocx(t, i, v);
  if (que & 0x80) v = static_cast<std::uint8_t>((v & ~t.oc1m) | (t.oc1d & t.oc1m));
  if (v != t.pa_salida) poner_salida(t, c, v);
}

// Pins that OC2 to OC5 hold: a write to PORTA does not reach them.
std::uint8_t pines_del_temporizador(const temporizador& t) {
  std::uint8_t r = 0;
  for (int i = 1; i < 5; ++i)
    if ((t.tctl1 >> (2 * (4 - i))) & 0x03) r |= static_cast<std::uint8_t>(0x80 >> i);
  return r;
}

void fijar_tcnt(temporizador& t, std::uint64_t c) {
  t.tcnt_base = tcnt_en(t, c);
  t.tcnt_desde = c;
}

// The edge of input-capture `i` (0 for IC1 on PA2 ... 2 for IC3 on PA0) from TCTL2.
bool flanco_elegido(const temporizador& t, int i, bool subida) {
  const int edg = (t.tctl2 >> (2 * (2 - i))) & 0x03;
  return edg == 3 || (edg == 1 && subida) || (edg == 2 && !subida);
}

}  // namespace

void temporizador_reset(temporizador& t, bool nocop, bool especial) {
  const std::uint8_t externo = t.pa_externo;
  t = temporizador{};
  t.pa_externo = externo;  // the outside keeps driving its pins
  t.toc.fill(0xFFFF);
  t.especial = especial;
  t.cop_activo = !nocop;
  t.option = 0x10;  // DLY
  planificar(t, 0);
}

void temporizador_eventos(temporizador& t) {
  while (t.proximo <= t.ciclos) {
    const std::uint64_t c = t.proximo;
    if (t.citas[cita_tof] == c) t.tflg2 |= tflg2_tof;
    std::uint8_t igualados = 0;
    for (int i = 0; i < 5; ++i)
      if (t.citas[cita_oc1 + static_cast<std::size_t>(i)] == c) igualados |= static_cast<std::uint8_t>(0x80 >> i);
    t.tflg1 |= igualados;
    if (igualados) acciones(t, c, igualados);
    if (t.citas[cita_rti] == c) t.tflg2 |= tflg2_rtif;
    if (t.citas[cita_cop] == c) {
      t.cop_vencido = true;
      t.cop_desde = c / ciclos_cop;
    }
    if (t.citas[cita_pa] == c) {
      fijar_pa(t, c);
      t.tflg2 |= tflg2_paovf;
    }
    planificar(t, c);
  }
}

bool temporizador_registro(std::uint8_t reg) {
  return reg == porta || (reg >= reg_cforc && reg <= reg_pacnt) || reg == reg_option || reg == reg_coprst;
}

std::uint16_t temporizador_tcnt(const temporizador& t) { return tcnt_en(t, t.ciclos); }

std::uint8_t temporizador_porta(const temporizador& t) {
  const std::uint8_t salidas = (t.pactl & pactl_ddra7) ? 0xF8 : 0x78;
  return static_cast<std::uint8_t>((t.pa_salida & salidas) | (t.pa_externo & ~salidas));
}

std::uint8_t temporizador_leer(temporizador& t, std::uint8_t reg) {
  const auto alto = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
  const auto bajo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v); };
  if (reg >= reg_tic1 && reg < reg_tctl1) {
    const std::size_t k = static_cast<std::size_t>(reg - reg_tic1) / 2;
    const std::uint16_t v = k < 3 ? t.tic[k] : t.toc[k - 3];
    return (reg & 1) ? bajo(v) : alto(v);
  }
  switch (reg) {
    case porta: return temporizador_porta(t);
    case reg_oc1m: return t.oc1m;
    case reg_oc1d: return t.oc1d;
    case reg_tcnt: {
      const std::uint16_t v = temporizador_tcnt(t);
      t.tcnt_bajo_retenido = bajo(v);
      t.tcnt_retenido_en = t.ciclos + 1;
      return alto(v);
    }
    case reg_tcnt + 1: return t.ciclos == t.tcnt_retenido_en ? t.tcnt_bajo_retenido : bajo(temporizador_tcnt(t));
    case reg_tctl1: return t.tctl1;
    case reg_tctl2: return t.tctl2;
    case reg_tmsk1: return t.tmsk1;
    case reg_tflg1: return t.tflg1;
    case reg_tmsk2: return t.tmsk2;
    case reg_tflg2: return t.tflg2;
    case reg_pactl: return t.pactl;
    case reg_pacnt: return pacnt_en(t, t.ciclos);
    case reg_option: return t.option;
    default: return 0;  // CFORC and COPRST read as zero
  }
}

void temporizador_escribir(temporizador& t, std::uint8_t reg, std::uint8_t v) {
  const std::uint64_t c = t.ciclos;
  const bool libre = t.especial || c < ciclos_protegidos;
  if (reg >= reg_toc1 && reg < reg_tctl1) {
    const std::size_t i = static_cast<std::size_t>(reg - reg_toc1) / 2;
    std::uint16_t& r = t.toc[i];
    r = (reg & 1) ? static_cast<std::uint16_t>((r & 0xFF00) | v) : static_cast<std::uint16_t>((r & 0x00FF) | v << 8);
    t.toc_escrito[i] = c + 1;
  }
  switch (reg) {
    case porta: {
      const std::uint8_t fijos = pines_del_temporizador(t);
      poner_salida(t, c, static_cast<std::uint8_t>((t.pa_salida & fijos) | (v & ~fijos)));
      break;
    }
    case reg_cforc: acciones(t, c, static_cast<std::uint8_t>(v & 0xF8)); break;  // no flag is set
    case reg_oc1m: t.oc1m = static_cast<std::uint8_t>(v & 0xF8); break;
    case reg_oc1d: t.oc1d = static_cast<std::uint8_t>(v & 0xF8); break;
    case reg_tctl1: t.tctl1 = v; break;
    case reg_tctl2: t.tctl2 = static_cast<std::uint8_t>(v & 0x3F); break;
    case reg_tmsk1: t.tmsk1 = v; break;
    case reg_tflg1: t.tflg1 = static_cast<std::uint8_t>(t.tflg1 & ~v); break;  // a one clears its flag
    case reg_tmsk2: {
      std::uint8_t pr = t.tmsk2 & tmsk2_pr;
      if (libre && !(t.pr_escrito && !t.especial)) {
        pr = v & tmsk2_pr;
        t.pr_escrito = true;
      }
      fijar_tcnt(t, c);
      t.tmsk2 = static_cast<std::uint8_t>((v & 0xF0) | pr);
      break;
    }
    case reg_tflg2: t.tflg2 = static_cast<std::uint8_t>(t.tflg2 & ~(v & 0xF0)); break;
    case reg_pactl: {
      const bool antes = pai(t);
      fijar_pa(t, c);
      t.pactl = static_cast<std::uint8_t>(v & 0xF3);
      flanco_pai(t, antes);
      break;
    }
    case reg_pacnt:
      fijar_pa(t, c);
      t.pacnt_base = v;
      break;
    case reg_option: {
      std::uint8_t protegidos = t.option & option_protegidos;
      if (libre && !(t.option_escrito && !t.especial)) {
        protegidos = v & option_protegidos;
        t.option_escrito = true;
      }
      t.option = static_cast<std::uint8_t>((v & ~option_protegidos & 0xC8) | protegidos);
      break;
    }
    case reg_coprst:
      // $55 arms the clearing, $AA then clears the COP's divider stages.
      if (v == 0x55) t.cop_armado = true;
      else if (v == 0xAA && t.cop_armado) {
        t.cop_armado = false;
        t.cop_desde = c / ciclos_cop + 1;
      }
      break;
    default: break;  // TCNT and TICx are read-only
  }
  planificar(t, c);
}

void temporizador_fijar_pin(temporizador& t, int bit, bool alto) {
  if (bit < 0 || bit > 7 || (bit > 2 && bit < 7)) return;
  const std::uint64_t c = t.ciclos;
  const auto m = static_cast<std::uint8_t>(1u << bit);
  const bool antes_pin = t.pa_externo & m;
  if (antes_pin == alto) return;
  const bool antes_pai = pai(t);
  fijar_pa(t, c);
  t.pa_externo = static_cast<std::uint8_t>(alto ? t.pa_externo | m : t.pa_externo & ~m);
  if (bit == 7) {
    flanco_pai(t, antes_pai);
  } else {
    const int i = 2 - bit;  // IC1 on PA2, IC2 on PA1, IC3 on PA0
    if (flanco_elegido(t, i, alto)) {
      t.tic[static_cast<std::size_t>(i)] = tcnt_en(t, c);
      t.tflg1 |= static_cast<std::uint8_t>(0x04 >> i);
    }
  }
  planificar(t, c);
}
