#include "platform/reloj.h"

#include <thread>

namespace {

// The PC timer: 1193182 Hz divided by 65536.
constexpr std::uint64_t hz_temporizador = 1193182;
constexpr std::uint64_t divisor_tick = 65536;

reloj::time_point origen() {
  static const reloj::time_point t0 = reloj::now();
  return t0;
}

}  // namespace

void retardo_ms(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::int32_t ticks() {
  // The origin first: taken at the first use, it must not come after the moment it is subtracted from.
  const reloj::time_point t0 = origen();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(reloj::now() - t0).count();
  unsigned __int128 t = static_cast<unsigned __int128>(ns) * hz_temporizador / (divisor_tick * 1000000000ull);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(t));
}

reloj::time_point instante_tick(std::int32_t n) {
  // Round up so that at the returned moment the count has reached n.
  __int128 num = static_cast<__int128>(n) * divisor_tick * 1000000000ll;
  __int128 hz = hz_temporizador;
  auto ns = static_cast<std::int64_t>(num >= 0 ? (num + hz - 1) / hz : num / hz);
  return origen() + std::chrono::nanoseconds(ns);
}
