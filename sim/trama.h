// The serial line at the bit level: one direction of the wire as the intervals in
// which it is held low, and a receiver that samples frames off it at its own rate,
// as a UART does (start bit, 8 data bits LSB first, stop bit).
#pragma once

#include <cstdint>
#include <deque>

#include "sim/tiempo.h"

// A frame: the start bit, 8 data bits and the stop bit.
inline constexpr int bits_por_trama = 10;

// One direction of the wire. Idle is high; `bajos` holds the low stretches
// [inicio, fin) in time order, never overlapping. `fin` may be `siempre` while a
// BREAK is still being held.
struct tramo_bajo {
  instante inicio, fin;
};
struct onda {
  std::deque<tramo_bajo> bajos;
  // When set, every stretch put on this wire, and every BREAK's end, is put on
  // that one too: a recording that the wire's own receiver does not prune.
  onda* copia = nullptr;
};

// True when the line is high at `t`.
bool onda_alta(const onda& o, instante t);

// Holds the line low over [inicio, fin), joining a stretch that ends where it starts.
void onda_bajar(onda& o, instante inicio, instante fin);

// Ends a BREAK held open with `siempre` at `fin`.
void onda_subir(onda& o, instante fin);

// Puts the frame of `dato` on the line from `inicio`, each bit `bit` ns long.
// Returns the end of the frame (`bits_por_trama` bit times later).
instante onda_trama(onda& o, instante inicio, double bit, std::uint8_t dato);

// The first moment at or after `t` at which the line is low, or `siempre`.
instante onda_proxima_bajada(const onda& o, instante t);

// Forgets every low stretch that ended at or before `t`.
void onda_podar(onda& o, instante t);

// A frame as the receiver took it: the moment its stop bit was sampled, the byte,
// and what the sampling found wrong with it.
struct trama_recibida {
  instante t;
  std::uint8_t dato;
  bool error_trama;  // stop bit sampled low
  bool ruido;        // the three samples of some bit disagreed
  bool rotura;       // all ten bits low: a BREAK
};

// A UART receiver. After a framing error it waits for the line to go high before
// it looks for the next start bit, so a long BREAK gives one frame.
struct muestreador {
  enum class fase : std::uint8_t { esperando_alto, libre, en_trama };
  double bit = bit_ns(9600);  // the receiver's own bit time
  fase f = fase::libre;
  instante pos = 0;           // sampled up to here
  instante inicio = 0;        // start edge of the frame being sampled
  double bit_trama = 0;       // bit time taken at that start edge
};

// Samples `o` up to `hasta` and calls `entregar(ctx, trama)` for every frame whose
// stop bit falls at or before it. Nothing of the line after `hasta` is looked at.
using entrega_trama = void (*)(void* ctx, const trama_recibida& r);
void muestreador_avanzar(muestreador& m, const onda& o, instante hasta, entrega_trama entregar,
                         void* ctx);

// The moment the frame being sampled completes, or `siempre` when none is.
instante muestreador_fin_trama(const muestreador& m);
