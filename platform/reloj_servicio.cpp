// The process's clock: the wall clock, or the one a line installed, behind the same
// calls; and the PC timer's ticks on it.
#include <atomic>
#include <thread>

#include "platform/reloj.h"

namespace {

// The PC timer: 1193182 Hz divided by 65536.
constexpr std::uint64_t hz_temporizador = 1193182;
constexpr std::uint64_t divisor_tick = 65536;

std::atomic<clase_reloj*> instalado{nullptr};

}  // namespace

void reloj_instalar(clase_reloj* r) { instalado = r; }

tiempo_ns reloj_ahora() {
  if (clase_reloj* r = instalado.load()) return r->ahora();
  return pared_ns();
}

void reloj_esperar(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, tiempo_ns hasta) {
  if (clase_reloj* r = instalado.load()) return r->esperar(&lk, hasta);
  if (hasta == tiempo_nunca) cv.wait(lk);
  else cv.wait_until(lk, pared_instante(hasta));
}

void retardo_ms(unsigned ms) {
  const tiempo_ns fin = reloj_ahora() + static_cast<tiempo_ns>(ms) * 1'000'000;
  if (clase_reloj* r = instalado.load()) {
    while (r->ahora() < fin) r->esperar(nullptr, fin);
    return;
  }
  pared_dormir_hasta(fin);
}

std::int32_t ticks() {
  auto ns = static_cast<unsigned __int128>(reloj_ahora());
  unsigned __int128 t = ns * hz_temporizador / (divisor_tick * 1000000000ull);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(t));
}

tiempo_ns instante_tick(std::int32_t n) {
  // Round up so that at the returned moment the count has reached n.
  __int128 num = static_cast<__int128>(n) * divisor_tick * 1000000000ll;
  __int128 hz = hz_temporizador;
  return static_cast<tiempo_ns>(num >= 0 ? (num + hz - 1) / hz : num / hz);
}

bool reloj_agotado() {
  clase_reloj* r = instalado.load();
  return r && r->agotado();
}

void reloj_persona(bool esperando, bool bloqueado) {
  if (clase_reloj* r = instalado.load()) r->persona(esperando, bloqueado);
}

void reloj_tecla(int c) {
  if (clase_reloj* r = instalado.load()) r->tecla(c);
}
