// The Windows wall clock: the performance counter, and the system timer at 1 ms for
// as long as the program runs, so that a sleep or a timed wait of a few milliseconds
// (ESPERA's steps, the loader's time-outs) is not rounded up to the default 15.6 ms
// period.
#include "platform/reloj.h"

#include <windows.h>

#include <timeapi.h>

#include <thread>

namespace {

struct origen_reloj {
  std::int64_t contador;      // the performance counter at the origin
  std::int64_t frecuencia;    // its counts per second
  reloj::time_point instante; // the steady clock at the origin, read just after the counter
};

// The counter is read first: at any moment the counter's elapsed time is then at least
// the steady clock's, so that at pared_instante(t) the counter has reached t.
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

tiempo_ns pared_ns() {
  const origen_reloj& o = origen();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  auto cuentas = static_cast<unsigned __int128>(c.QuadPart - o.contador);
  return static_cast<tiempo_ns>(cuentas * 1000000000u / static_cast<std::uint64_t>(o.frecuencia));
}

reloj::time_point pared_instante(tiempo_ns t) { return origen().instante + std::chrono::nanoseconds(t); }

void pared_dormir_hasta(tiempo_ns t) {
  // A sleep may end a little early here: sleep until the counter has really come.
  while (pared_ns() < t) std::this_thread::sleep_until(pared_instante(t));
}
