// The 68HC11's serial communications interface: BAUD, SCCR1, SCCR2, SCSR and SCDR,
// with a transmitter that puts frames on the TxD wire and a receiver that samples
// the RxD wire, both at the rate BAUD selects from the 2 MHz E clock.
#pragma once

#include <cstdint>

#include "sim/trama.h"

// Register offsets in the register block.
enum : std::uint8_t { reg_baud = 0x2B, reg_sccr1 = 0x2C, reg_sccr2 = 0x2D, reg_scsr = 0x2E, reg_scdr = 0x2F };

// SCCR2 bits.
enum : std::uint8_t {
  sccr2_tie = 0x80, sccr2_tcie = 0x40, sccr2_rie = 0x20, sccr2_ilie = 0x10,
  sccr2_te = 0x08, sccr2_re = 0x04, sccr2_rwu = 0x02, sccr2_sbk = 0x01,
};

// SCSR bits.
enum : std::uint8_t {
  scsr_tdre = 0x80, scsr_tc = 0x40, scsr_rdrf = 0x20, scsr_idle = 0x10,
  scsr_or = 0x08, scsr_nf = 0x04, scsr_fe = 0x02,
};

struct sci {
  std::uint8_t baud = 0, sccr1 = 0, sccr2 = 0, scsr = scsr_tdre | scsr_tc;
  std::uint8_t rdr = 0, tdr = 0;

  onda rxd;  // the wire from the PC
  onda txd;  // the wire to the PC

  // Transmitter: what the shift register is doing until `tx_fin`.
  enum class envio : std::uint8_t { nada, preambulo, trama, rotura, marca };
  envio tx = envio::nada;
  instante tx_fin = 0;
  bool tdr_lleno = false;
  bool rotura_pedida = false;  // SBK was set: at least one break character goes out

  // Receiver.
  muestreador rx;
  bool idle_armado = false;
  instante idle_en = 0;

  // Flags seen set by the last SCSR read, which the next SCDR access may clear.
  std::uint8_t vistos_rx = 0, vistos_tx = 0;

  // Told when a break character starts on TxD after a stretch without one.
  void (*aviso_rotura)(void* ctx, instante t) = nullptr;
  void* ctx = nullptr;
};

// Reset state at `t`: registers as after reset, both wires idle from `t`, nothing
// in flight. The trace hook is kept.
void sci_reset(sci& s, instante t);

// The bit time BAUD selects: E / (16 x prescaler x rate divider).
double sci_bit(const sci& s);

// Brings transmitter and receiver up to `t`. Register accesses do it themselves.
void sci_sincronizar(sci& s, instante t);

std::uint8_t sci_leer(sci& s, std::uint8_t reg, instante t);
void sci_escribir(sci& s, std::uint8_t reg, std::uint8_t valor, instante t);

// True while an enabled SCI interrupt source is pending.
bool sci_interrupcion(const sci& s);

// Sends `dato` on TxD at the current rate as soon as the wire is free, without
// going through SCDR or its flags (a stray byte from the board).
void sci_ruido(sci& s, std::uint8_t dato, instante t);

// True when nothing is on either wire and the transmitter has nothing to send.
bool sci_quieta(const sci& s);

// The earliest moment after which sci_sincronizar may change something by itself:
// the end of a shift, of a frame being received, or of an idle line.
instante sci_proximo_cambio(const sci& s);
