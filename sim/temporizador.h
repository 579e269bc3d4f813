// The 68HC11's main timer system: the free-running counter TCNT behind its
// prescaler, five output compares with their port A pin actions, three input
// captures, the real-time interrupt, the pulse accumulator and the COP watchdog.
// A plain struct advanced by E cycles. Every event is planned ahead, so that an
// advance costs one step per event that falls in it, not one per cycle.
#pragma once

#include <array>
#include <cstdint>

// Register offsets in the register block.
enum : std::uint8_t {
  reg_cforc = 0x0B, reg_oc1m = 0x0C, reg_oc1d = 0x0D, reg_tcnt = 0x0E, reg_tic1 = 0x10,
  reg_toc1 = 0x16, reg_tctl1 = 0x20, reg_tctl2 = 0x21, reg_tmsk1 = 0x22, reg_tflg1 = 0x23,
  reg_tmsk2 = 0x24, reg_tflg2 = 0x25, reg_pactl = 0x26, reg_pacnt = 0x27, reg_option = 0x39,
  reg_coprst = 0x3A,
};

// TFLG2 and TMSK2 bits.
enum : std::uint8_t { tflg2_tof = 0x80, tflg2_rtif = 0x40, tflg2_paovf = 0x20, tflg2_paif = 0x10 };

// PACTL bits.
enum : std::uint8_t { pactl_ddra7 = 0x80, pactl_paen = 0x40, pactl_pamod = 0x20, pactl_pedge = 0x10 };

// The E cycles of the divider chain's taps that clock the RTI, the COP and the
// gated pulse accumulator.
inline constexpr std::uint64_t ciclos_rti = 8192;   // E / 2^13, RTR = 0
inline constexpr std::uint64_t ciclos_cop = 32768;  // E / 2^15
inline constexpr std::uint64_t ciclos_pa = 64;      // E / 64

// Time-protected bits (PR1:PR0, and in OPTION IRQE, DLY, CR1:CR0) can be written
// only in this many cycles after reset, and once, unless the chip is in a special mode.
inline constexpr std::uint64_t ciclos_protegidos = 64;

// The timer's interrupt sources, one bit each (see interrupciones.h for the order).
enum : std::uint16_t {
  fuente_rti = 1u << 0, fuente_ic1 = 1u << 1, fuente_ic2 = 1u << 2, fuente_ic3 = 1u << 3,
  fuente_oc1 = 1u << 4, fuente_oc2 = 1u << 5, fuente_oc3 = 1u << 6, fuente_oc4 = 1u << 7,
  fuente_oc5 = 1u << 8, fuente_tof = 1u << 9, fuente_paov = 1u << 10, fuente_pai = 1u << 11,
};

struct temporizador {
  std::uint64_t ciclos = 0;   // E cycles since the chip left reset
  std::uint64_t proximo = 0;  // the first cycle at which a planned event falls due

  // TCNT = tcnt_base plus the prescaler ticks since the cycle tcnt_desde.
  std::uint16_t tcnt_base = 0;
  std::uint64_t tcnt_desde = 0;
  std::array<std::uint16_t, 5> toc{};  // TOC1 to TOC5
  std::array<std::uint16_t, 3> tic{};  // TIC1 to TIC3
  std::uint8_t oc1m = 0, oc1d = 0, tctl1 = 0, tctl2 = 0, tmsk1 = 0, tflg1 = 0, tmsk2 = 0, tflg2 = 0;
  std::uint8_t pactl = 0, option = 0;
  bool pr_escrito = false;    // PR1:PR0 were written once (normal modes allow one write)
  bool option_escrito = false;
  bool especial = true;       // special mode (bootstrap): protected bits writable any time

  // PACNT = pacnt_base plus the E/64 ticks since pa_desde while the gate is open.
  std::uint8_t pacnt_base = 0;
  std::uint64_t pa_desde = 0;

  // Port A: what the chip drives on PA3 to PA7 (PA7 reaches the pin only with
  // DDRA7) and what the outside drives on the input pins PA0 to PA2 and PA7.
  std::uint8_t pa_salida = 0;
  std::uint8_t pa_externo = 0;

  // COP: on unless NOCOP; times out on the E/2^15 tick number cop_desde + 4^CR.
  bool cop_activo = false;
  bool cop_armado = false;   // $55 written, waiting for $AA
  std::uint64_t cop_desde = 0;
  bool cop_vencido = false;  // timed out; the board resets the chip

  // A read of TCNT's high byte holds its low byte for the next cycle, so that a
  // double-byte read (whose low byte comes a cycle later) gives one count.
  std::uint8_t tcnt_bajo_retenido = 0;
  std::uint64_t tcnt_retenido_en = ~std::uint64_t{0};

  // The cycle after the last write to each TOCx: the first at which the comparator
  // can match the written value within the count that TCNT holds at the write.
  std::array<std::uint64_t, 5> toc_escrito{};

  // The planned cycle of each event: TOF, OC1 to OC5, RTI, COP, PACNT overflow.
  std::array<std::uint64_t, 9> citas{};
};

// The state after reset: TCNT $0000 as the chip starts to fetch, TOCx $FFFF,
// flags and masks clear, PR 0, RTR 0, the COP on when `nocop` is false.
// `especial` says whether the chip is in a special mode (bootstrap or test).
void temporizador_reset(temporizador& t, bool nocop, bool especial);

// Carries out every planned event up to the timer's current cycle.
void temporizador_eventos(temporizador& t);

// The chip has lived `n` more E cycles.
inline void temporizador_avanzar(temporizador& t, std::uint64_t n) {
  t.ciclos += n;
  if (t.ciclos >= t.proximo) temporizador_eventos(t);
}

// True for the register offsets the timer answers for (port A included).
bool temporizador_registro(std::uint8_t reg);
std::uint8_t temporizador_leer(temporizador& t, std::uint8_t reg);
void temporizador_escribir(temporizador& t, std::uint8_t reg, std::uint8_t valor);

// The current TCNT.
std::uint16_t temporizador_tcnt(const temporizador& t);

// The level of the port A pins as PORTA reads them.
std::uint8_t temporizador_porta(const temporizador& t);

// The outside drives the input pin PA`bit` (0 to 2, or 7) to `alto`; the input
// captures and the pulse accumulator see the edge now.
void temporizador_fijar_pin(temporizador& t, int bit, bool alto);

// The interrupt sources whose flag and enable are both set.
inline std::uint16_t temporizador_pendientes(const temporizador& t) {
  const std::uint8_t f1 = t.tflg1 & t.tmsk1;
  const std::uint8_t f2 = t.tflg2 & t.tmsk2 & 0xF0;
  if (!(f1 | f2)) return 0;
  std::uint16_t r = 0;
  if (f2 & tflg2_rtif) r |= fuente_rti;
  for (int i = 0; i < 3; ++i)
    if (f1 & (0x04 >> i)) r |= static_cast<std::uint16_t>(fuente_ic1 << i);
  for (int i = 0; i < 5; ++i)
    if (f1 & (0x80 >> i)) r |= static_cast<std::uint16_t>(fuente_oc1 << i);
  if (f2 & tflg2_tof) r |= fuente_tof;
  if (f2 & tflg2_paovf) r |= fuente_paov;
  if (f2 & tflg2_paif) r |= fuente_pai;
  return r;
}
