// The wall clock on POSIX: the steady clock, from its origin at the first use.
#include "platform/reloj.h"

#include <thread>

namespace {

reloj::time_point origen() {
  static const reloj::time_point t0 = reloj::now();
  return t0;
}

}  // namespace

tiempo_ns pared_ns() {
  // The origin first: taken at the first use, it must not come after the moment it is subtracted from.
  const reloj::time_point t0 = origen();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(reloj::now() - t0).count();
}

reloj::time_point pared_instante(tiempo_ns t) { return origen() + std::chrono::nanoseconds(t); }

void pared_dormir_hasta(tiempo_ns t) {
  // A sleep may end a little early on some systems: sleep until the moment has really come.
  const reloj::time_point fin = pared_instante(t);
  while (reloj::now() < fin) std::this_thread::sleep_until(fin);
}
