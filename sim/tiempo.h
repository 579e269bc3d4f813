// The simulated board's time: nanoseconds since the line opened, and the clocks
// that meet in it (the chip's E cycles, the wire's bit times, scenario milliseconds).
#pragma once

#include <cstdint>
#include <limits>

// Nanoseconds since the line opened.
using instante = std::int64_t;
inline constexpr instante siempre = std::numeric_limits<instante>::max();

inline constexpr instante ns_por_ciclo = 500;  // one E cycle at 2 MHz
inline constexpr instante ns_por_ms = 1'000'000;

// An E-cycle count that never comes.
inline constexpr std::uint64_t nunca = std::numeric_limits<std::uint64_t>::max();

// The first E cycle that starts at or after `t`; `nunca` for `siempre`.
inline constexpr std::uint64_t ciclo_desde(instante t) {
  return t == siempre ? nunca : static_cast<std::uint64_t>((t + ns_por_ciclo - 1) / ns_por_ciclo);
}

// The bit time of a rate, in nanoseconds.
inline double bit_ns(double baudios) { return 1e9 / baudios; }

// A scenario's milliseconds as an instant.
inline constexpr instante desde_ms(std::int64_t ms) { return ms * ns_por_ms; }
