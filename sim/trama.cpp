#include "sim/trama.h"

#include <algorithm>
#include <cmath>

bool onda_alta(const onda& o, instante t) {
  for (const tramo_bajo& b : o.bajos) {
    if (b.inicio > t) break;
    if (t < b.fin) return false;
  }
  return true;
}

void onda_bajar(onda& o, instante inicio, instante fin) {
  if (fin <= inicio) return;
  if (o.copia) onda_bajar(*o.copia, inicio, fin);
  auto pos = std::find_if(o.bajos.begin(), o.bajos.end(),
                          [&](const tramo_bajo& b) { return b.inicio > inicio; });
  pos = o.bajos.insert(pos, tramo_bajo{inicio, fin});
  // Join with the neighbours it touches, so that a stretch always ends where the line rises.
  if (pos != o.bajos.begin()) {
    auto antes = std::prev(pos);
    if (antes->fin >= pos->inicio) {
      antes->fin = std::max(antes->fin, pos->fin);
      pos = std::prev(o.bajos.erase(pos));
    }
  }
  auto despues = std::next(pos);
  while (despues != o.bajos.end() && despues->inicio <= pos->fin) {
    pos->fin = std::max(pos->fin, despues->fin);
    despues = o.bajos.erase(despues);
  }
}

void onda_subir(onda& o, instante fin) {
  if (o.copia) onda_subir(*o.copia, fin);
  for (tramo_bajo& b : o.bajos)
    if (b.fin == siempre) b.fin = std::max(fin, b.inicio);
}

static instante borde(instante inicio, double bit, double bits) {
  return inicio + static_cast<instante>(std::llround(bits * bit));
}

// Bit 0 of a frame is the start bit (low), 1 to 8 the data bits LSB first, then the stop bit (high).
constexpr int bit_parada = bits_por_trama - 1;

instante onda_trama(onda& o, instante inicio, double bit, std::uint8_t dato) {
  int k = 0;
  while (k < bit_parada) {
    bool bajo = k == 0 || !(dato >> (k - 1) & 1);
    if (!bajo) {
      ++k;
      continue;
    }
    int desde = k;
    while (k < bit_parada && (k == 0 || !(dato >> (k - 1) & 1))) ++k;
    onda_bajar(o, borde(inicio, bit, desde), borde(inicio, bit, k));
  }
  return borde(inicio, bit, bits_por_trama);
}

instante onda_proxima_bajada(const onda& o, instante t) {
  for (const tramo_bajo& b : o.bajos)
    if (b.fin > t) return std::max(b.inicio, t);
  return siempre;
}

void onda_podar(onda& o, instante t) {
  while (!o.bajos.empty() && o.bajos.front().fin <= t) o.bajos.pop_front();
}

// Each bit is sampled three times around its middle (at 7/16, 8/16 and 9/16 of it)
// and the majority taken, as the 68HC11's receiver does with its 16x clock.
constexpr int primera_muestra = 7, ultima_muestra = 9;

static instante muestra(const muestreador& m, int k, int dieciseisavos) {
  return borde(m.inicio, m.bit_trama, k + dieciseisavos / 16.0);
}

instante muestreador_fin_trama(const muestreador& m) {
  if (m.f != muestreador::fase::en_trama) return siempre;
  return muestra(m, bit_parada, ultima_muestra);
}

// The first moment at or after `t` at which the line is high, or `siempre`.
static instante proxima_subida(const onda& o, instante t) {
  instante r = t;
  for (const tramo_bajo& b : o.bajos) {
    if (b.inicio > r) break;
    if (b.fin > r) r = b.fin;
  }
  return r;
}

void muestreador_avanzar(muestreador& m, const onda& o, instante hasta, entrega_trama entregar,
                         void* ctx) {
  using fase = muestreador::fase;
  for (;;) {
    switch (m.f) {
      case fase::esperando_alto: {
        instante t = proxima_subida(o, m.pos);
        if (t > hasta) {
          m.pos = std::max(m.pos, hasta);
          return;
        }
        m.pos = t;
        m.f = fase::libre;
        break;
      }
      case fase::libre: {
        instante t = onda_proxima_bajada(o, m.pos);
        if (t > hasta) {
          m.pos = std::max(m.pos, hasta);
          return;
        }
        m.pos = t;
        m.inicio = t;
        m.bit_trama = m.bit;
        m.f = fase::en_trama;
        break;
      }
      case fase::en_trama: {
        instante fin = muestreador_fin_trama(m);
        if (fin > hasta) return;
        int bits[bits_por_trama];
        bool ruido = false;
        for (int k = 0; k < bits_por_trama; ++k) {
          int altos = 0;
          for (int s = primera_muestra; s <= ultima_muestra; ++s) altos += onda_alta(o, muestra(m, k, s));
          bits[k] = altos >= 2;
          ruido = ruido || (altos != 0 && altos != 3);
        }
        if (bits[0]) {
          // A start bit that does not hold was a glitch: no frame.
          m.pos = muestra(m, 0, ultima_muestra);
          m.f = fase::esperando_alto;
          break;
        }
        trama_recibida r{};
        r.t = fin;
        for (int k = 0; k < 8; ++k) r.dato = static_cast<std::uint8_t>(r.dato | bits[k + 1] << k);
        r.error_trama = !bits[bit_parada];
        r.ruido = ruido;
        r.rotura = r.error_trama && r.dato == 0;
        m.pos = fin;
        m.f = r.error_trama ? fase::esperando_alto : fase::libre;
        entregar(ctx, r);
        break;
      }
    }
  }
}
