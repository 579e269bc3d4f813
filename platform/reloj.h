// Time: millisecond delays and the PC timer tick count (one tick is 65536/1193182 s,
// counted from a fixed origin of the monotonic clock, taken at the first use).
#pragma once

#include <chrono>
#include <cstdint>

using reloj = std::chrono::steady_clock;

void retardo_ms(unsigned ms);

// Whole ticks since the origin, as one consistent 32-bit value.
std::int32_t ticks();

// The moment at which the tick count reaches `n`.
reloj::time_point instante_tick(std::int32_t n);
