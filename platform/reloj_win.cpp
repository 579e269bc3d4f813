// The Windows clock: the tick count from the performance counter, and the system timer
// at 1 ms for as long as the program runs, so that a sleep or a timed wait of a few
// milliseconds (ESPERA's steps, the loader's time-outs) is not rounded up to the
// default 15.6 ms period.
#include "platform/reloj.h"

#include <windows.h>

#include <timeapi.h>

#include <thread>

namespace {

// The PC timer: 1193182 Hz divided by 65536.
constexpr std::uint64_t hz_temporizador = 1193182;
constexpr std::uint64_t divisor_tick = 65536;

struct origen_reloj {
  std::int64_t contador;      // the performance counter at the origin
  std::int64_t frecuencia;    // its counts per second
  reloj::time_point instante; // the steady clock at the origin, read just after the counter
};

// The counter is read first: at any moment the counter's elapsed time is then at least
// the steady clock's, so that at instante_tick(n) the count has reached n.
const origen_reloj& origen() {
  static const origen_reloj o = [] {
    LARGE_INTEGER c, f;
    QueryPerformanceCounter(&c);
    QueryPerformanceFrequency(&f);
    return origen_reloj{c.QuadPart, f.QuadPart, reloj::now()};
  }();
  return o;
}

struct periodo_1ms {
  bool fijado = timeBeginPeriod(1) == TIMERR_NOERROR;
  ~periodo_1ms() {
    if (fijado) timeEndPeriod(1);
  }
};
const periodo_1ms periodo;

}  // namespace

void retardo_ms(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::int32_t ticks() {
  const origen_reloj& o = origen();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  auto cuentas = static_cast<unsigned __int128>(c.QuadPart - o.contador);
  unsigned __int128 t = cuentas * hz_temporizador / (divisor_tick * static_cast<std::uint64_t>(o.frecuencia));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(t));
}

reloj::time_point instante_tick(std::int32_t n) {
  // Round up so that at the returned moment the count has reached n.
  __int128 num = static_cast<__int128>(n) * divisor_tick * 1000000000ll;
  __int128 hz = hz_temporizador;
  auto ns = static_cast<std::int64_t>(num >= 0 ? (num + hz - 1) / hz : num / hz);
  return origen().instante + std::chrono::nanoseconds(ns);
}
