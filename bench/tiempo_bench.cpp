// The board's time against the wall's at velocidad=max, side by side with the same at
// velocidad=1: the cold start-up (reset, BREAK, the 256-byte download with its bar),
// and the shipped line follower on its track for 60 s of board time. A plain program,
// run from the source tree's top (bench/run does); it prints one figure a line.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/medida.h"
#include "driver/arranque.h"
#include "driver/intvelko.h"
#include "driver/serie_puerto.h"
#include "link/serie.h"
#include "platform/reloj.h"

namespace {

struct tramo {
  double pared = 0;   // wall seconds
  double placa = 0;   // board seconds
  bool bien = false;
};

void abrir(const std::string& com1) {
  setenv("INTVELKO_COM1", com1.c_str(), 1);
  abrir_puerto_serie(1);
  baudios(9600);
}

// The board's and the wall's time that `f` takes.
template <typename F>
tramo medir(F f) {
  tramo r;
  salida_a_fichero fuera;
  const tiempo_ns b0 = reloj_ahora();
  const timespec w0 = reloj_de(CLOCK_MONOTONIC);
  r.bien = f();
  const timespec w1 = reloj_de(CLOCK_MONOTONIC);
  r.placa = static_cast<double>(reloj_ahora() - b0) / 1e9;
  r.pared = segundos(w0, w1);
  return r;
}

tramo arranque_frio(const char* velocidad) {
  abrir(std::string("sim:velocidad=") + velocidad);
  tramo r = medir([] { return inicializar_velko() == 1; });
  cerrar_puerto_serie();
  return r;
}

tramo sigue(const char* velocidad) {
  abrir(std::string("sim:mundo=examples/pista.mundo,segundos=60,velocidad=") + velocidad);
  tramo r = medir([] { return interpretar("examples/sigue.vlk") == 1; });
  cerrar_puerto_serie();
  return r;
}

}  // namespace

int main() {
  tramo a_max = arranque_frio("max"), a_uno = arranque_frio("1");
  if (!a_max.bien || !a_uno.bien) {
    std::printf("board time: the cold start-up failed\n");
    return 1;
  }
  std::printf("board time, cold start-up at max: %.4f s wall for %.2f s of board time (%.2f s at velocidad=1), "
              "ratio %.3f to the 0.1 s limit (goal at most 1)\n",
              a_max.pared, a_max.placa, a_uno.pared, a_max.pared / 0.1);
  tramo s_max = sigue("max");
  if (!s_max.bien || s_max.placa < 59) {
    std::printf("board time: the line follower did not run its 60 s\n");
    return 1;
  }
  const double ritmo = s_max.placa / s_max.pared;
  std::printf("board time, line follower on its track at max: %.1f s of board time in %.3f s wall, "
              "%.0f board s per wall s, ratio %.2f to the 200 goal\n",
              s_max.placa, s_max.pared, ritmo, ritmo / 200);
  return 0;
}
