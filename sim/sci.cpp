#include "sim/sci.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint8_t flags_rx = scsr_rdrf | scsr_idle | scsr_or | scsr_nf | scsr_fe;
constexpr std::uint8_t flags_tx = scsr_tdre | scsr_tc;

instante bits(const sci& s, double n) { return static_cast<instante>(std::llround(n * sci_bit(s))); }

void recibir(void* ctx, const trama_recibida& r) {
  sci& s = *static_cast<sci*>(ctx);
  if (!(s.sccr2 & sccr2_re)) return;
  if (s.scsr & scsr_rdrf) {
    // RDR still holds the last byte: the new one is lost.
    s.scsr |= scsr_or;
  } else {
    s.rdr = r.dato;
    s.scsr = static_cast<std::uint8_t>((s.scsr & ~(scsr_fe | scsr_nf)) | scsr_rdrf |
                                       (r.error_trama ? scsr_fe : 0) | (r.ruido ? scsr_nf : 0));
  }
  s.idle_armado = true;
  s.idle_en = r.t + bits(s, bits_por_trama);
}

void sincronizar_rx(sci& s, instante t) {
  for (;;) {
    bool tope = s.idle_armado && s.idle_en <= t;
    instante hasta = tope ? s.idle_en : t;
    muestreador_avanzar(s.rx, s.rxd, hasta, recibir, &s);
    if (s.idle_armado && s.idle_en <= hasta) {
      // A whole character time of idle line after a received byte sets IDLE.
      if (s.rx.f == muestreador::fase::libre) s.scsr |= scsr_idle;
      s.idle_armado = false;
      continue;
    }
    if (!tope) break;
  }
  instante guardar = s.rx.f == muestreador::fase::en_trama ? s.rx.inicio : s.rx.pos;
  onda_podar(s.rxd, guardar);
}

// Starts whatever the transmitter has to send next at `t`, or leaves it idle.
void arrancar_envio(sci& s, instante t) {
  if (s.rotura_pedida || (s.sccr2 & sccr2_sbk)) {
    bool nueva = s.tx != sci::envio::rotura;
    onda_bajar(s.txd, t, siempre);
    s.tx = sci::envio::rotura;
    s.tx_fin = t + bits(s, bits_por_trama);
    s.rotura_pedida = false;
    s.scsr &= static_cast<std::uint8_t>(~scsr_tc);
    if (nueva && s.aviso_rotura) s.aviso_rotura(s.ctx, t);
    return;
  }
  if (s.tx == sci::envio::rotura) {
    // After a break the line goes high for at least one bit before the next start bit.
    onda_subir(s.txd, t);
    s.tx = sci::envio::marca;
    s.tx_fin = t + bits(s, 1);
    return;
  }
  if (s.tdr_lleno && (s.sccr2 & sccr2_te)) {
    s.tx_fin = onda_trama(s.txd, t, sci_bit(s), s.tdr);
    s.tx = sci::envio::trama;
    s.tdr_lleno = false;
    s.scsr = static_cast<std::uint8_t>((s.scsr | scsr_tdre) & ~scsr_tc);
    return;
  }
  s.tx = sci::envio::nada;
  s.scsr |= scsr_tc;
}

void sincronizar_tx(sci& s, instante t) {
  while (s.tx != sci::envio::nada && s.tx_fin <= t) arrancar_envio(s, s.tx_fin);
}

// Something new to send while the transmitter may be idle.
void despertar_tx(sci& s, instante t) {
  if (s.tx == sci::envio::nada) arrancar_envio(s, std::max(t, s.tx_fin));
}

}  // namespace

void sci_reset(sci& s, instante t) {
  auto aviso = s.aviso_rotura;
  void* ctx = s.ctx;
  onda_subir(s.txd, t);
  onda rxd = std::move(s.rxd);
  onda txd = std::move(s.txd);
  s = sci{};
  s.rxd = std::move(rxd);
  s.txd = std::move(txd);
  s.aviso_rotura = aviso;
  s.ctx = ctx;
  s.tx_fin = t;
  s.rx.bit = sci_bit(s);
  s.rx.pos = t;
  s.rx.f = muestreador::fase::esperando_alto;
}

double sci_bit(const sci& s) {
  static constexpr int prescaler[4] = {1, 3, 4, 13};
  int ciclos = 16 * prescaler[s.baud >> 4 & 3] * (1 << (s.baud & 7));
  return static_cast<double>(ciclos * ns_por_ciclo);
}

void sci_sincronizar(sci& s, instante t) {
  sincronizar_tx(s, t);
  sincronizar_rx(s, t);
}

std::uint8_t sci_leer(sci& s, std::uint8_t reg, instante t) {
  sci_sincronizar(s, t);
  switch (reg) {
    case reg_baud: return s.baud;
    case reg_sccr1: return s.sccr1;
    case reg_sccr2: return s.sccr2;
    case reg_scsr:
      s.vistos_rx = s.scsr & flags_rx;
      s.vistos_tx = s.scsr & flags_tx;
      return s.scsr;
    case reg_scdr:
      // RDRF, IDLE, OR, NF and FE are cleared by reading SCSR then SCDR.
      s.scsr &= static_cast<std::uint8_t>(~s.vistos_rx);
      s.vistos_rx = 0;
      return s.rdr;
    default: return 0xFF;
  }
}

void sci_escribir(sci& s, std::uint8_t reg, std::uint8_t valor, instante t) {
  sci_sincronizar(s, t);
  switch (reg) {
    case reg_baud:
      s.baud = valor;
      s.rx.bit = sci_bit(s);
      break;
    case reg_sccr1: s.sccr1 = valor; break;
    case reg_sccr2: {
      std::uint8_t antes = s.sccr2;
      s.sccr2 = valor;
      if ((valor & sccr2_sbk) && !(antes & sccr2_sbk)) s.rotura_pedida = true;
      if ((valor & sccr2_te) && !(antes & sccr2_te) && s.tx == sci::envio::nada) {
        // Enabling the transmitter first sends a preamble: one character time of idle line.
        s.tx = sci::envio::preambulo;
        s.tx_fin = std::max(t, s.tx_fin) + bits(s, bits_por_trama);
        s.scsr &= static_cast<std::uint8_t>(~scsr_tc);
      }
      despertar_tx(s, t);
      break;
    }
    case reg_scsr: break;  // read-only
    case reg_scdr:
      // TDRE and TC are cleared by reading SCSR then writing SCDR.
      s.scsr &= static_cast<std::uint8_t>(~s.vistos_tx);
      s.vistos_tx = 0;
      s.tdr = valor;
      s.tdr_lleno = true;
      despertar_tx(s, t);
      break;
    default: break;
  }
}

bool sci_interrupcion(const sci& s) {
  std::uint8_t c = s.sccr2, f = s.scsr;
  return ((c & sccr2_tie) && (f & scsr_tdre)) || ((c & sccr2_tcie) && (f & scsr_tc)) ||
         ((c & sccr2_rie) && (f & (scsr_rdrf | scsr_or))) || ((c & sccr2_ilie) && (f & scsr_idle));
}

void sci_ruido(sci& s, std::uint8_t dato, instante t) {
  sci_sincronizar(s, t);
  // The stray frame holds the wire like a frame of the transmitter's own.
  instante inicio = std::max(t, s.tx_fin);
  instante fin = onda_trama(s.txd, inicio, sci_bit(s), dato);
  if (s.tx == sci::envio::nada) {
    s.tx = sci::envio::marca;
    s.scsr &= static_cast<std::uint8_t>(~scsr_tc);
  }
  s.tx_fin = fin;
}

bool sci_quieta(const sci& s) { return s.rxd.bajos.empty() && s.txd.bajos.empty() && s.tx == sci::envio::nada; }

instante sci_proximo_cambio(const sci& s) {
  instante r = siempre;
  if (s.tx != sci::envio::nada) r = s.tx_fin;
  if (s.idle_armado) r = std::min(r, s.idle_en);
  if (s.rx.f == muestreador::fase::en_trama) {
    r = std::min(r, muestreador_fin_trama(s.rx));
  } else {
    r = std::min(r, onda_proxima_bajada(s.rxd, s.rx.pos));
  }
  return r;
}
