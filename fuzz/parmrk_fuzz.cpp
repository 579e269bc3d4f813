// Arbitrary bytes from a serial device, split into reads at arbitrary places,
// through the PARMRK decoder: every byte is accounted for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/parmrk.h"

namespace {

struct contador final : receptor_linea {
  std::size_t bytes = 0, breaks = 0;
  void recibido(std::uint8_t) override { ++bytes; }
  void recibido_break() override { ++breaks; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  if (n == 0) return 0;
  // The first byte chooses where the stream is cut into reads.
  std::size_t corte = datos[0] % 7 + 1;
  ++datos;
  --n;
  decodificador_parmrk d;
  contador c;
  for (std::size_t i = 0; i < n; i += corte) {
    std::size_t trozo = n - i < corte ? n - i : corte;
    decodificar_parmrk(d, datos + i, trozo, c);
  }
  // Each delivered event stands for at least one input byte, a BREAK for three.
  if (c.bytes + 3 * c.breaks > n) std::abort();
  return 0;
}
