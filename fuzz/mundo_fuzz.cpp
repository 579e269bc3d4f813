// Arbitrary bytes as a world file: either a world that Box2D steps (every pose stays
// a finite number on the floor's scale) or one error line naming the file's line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mundo/mundo.h"

namespace {

bool finita(const pose_mundo& p, const descripcion_mundo& d) {
  double lejos = 4 * (d.ancho + d.alto) + 10000;
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.rumbo) && std::abs(p.x) < lejos &&
         std::abs(p.y) < lejos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  std::string texto(reinterpret_cast<const char*>(datos), n);
  descripcion_mundo d;
  std::string error;
  if (!mundo_analizar(texto, "f.mundo", d, error)) {
    if (error.rfind("f.mundo:", 0) != 0 || error.find('\n') != std::string::npos || error.size() > 400) std::abort();
    return 0;
  }
  if (!error.empty()) std::abort();
  mundo_abierto m = mundo_crear(d);
  // Forward, a spin, and backward, with a drop on the way: the bodies meet whatever is there.
  const std::uint8_t motores[] = {0x0F, 0x0D, 0x05, 0xFF};
  std::int64_t t = 0;
  for (std::uint8_t portb : motores) {
    mundo_fijar_motores(*m, portb, t);
    t += 10 * mundo_paso_ns;
    mundo_avanzar(*m, t);
    if (!finita(mundo_robot(*m), d)) std::abort();
    for (const pose_mundo& c : mundo_cajas(*m))
      if (!finita(c, d)) std::abort();
  }
  mundo_mover_robot(*m, {d.ancho / 3, d.alto / 3, 45});
  mundo_avanzar(*m, t + 5 * mundo_paso_ns);
  if (!finita(mundo_robot(*m), d)) std::abort();
  if (mundo_sensores(*m).size() != d.sensores.size()) std::abort();
  return 0;
}
