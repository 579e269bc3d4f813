// The robot world's step rate on one core, for a line follower's track, for a room
// of boxes that the robot keeps bumping into, and for a world near the file's bounds: simulated steps per second of CPU,
// as a multiple of real time (one step is 5 ms of board time). The goal is at least
// 100 times real time, so that the world never holds the board back.
#include <cmath>
#include <cstdio>
#include <string>

#include "bench/medida.h"
#include "mundo/mundo.h"

namespace {

// A closed track, and the default sensors: the line sensors are read on every step.
const char* const pista =
    "suelo 240 180\n"
    "linea 2 30 30 210 30 210 150 30 150 30 30\n"
    "linea 2 60 60 180 60 180 120 60 120 60 60\n"
    "inicio 40 30 0\n";

// A walled room with a muro in the middle, twenty boxes and an obstacle switch too.
std::string sala() {
  std::string s = "suelo 300 200\nmuro 140 60 20 80\npared 0 100 60 160\n";
  for (int i = 0; i < 20; ++i)
    s += "caja " + std::to_string(20 + (i % 5) * 50) + " " + std::to_string(20 + (i / 5) * 40) + " 10 10\n";
  s += "inicio 250 100 180\nparachoques 1 delante_izquierda\nparachoques 2 delante_derecha\n"
       "sensor_linea 3 6.5 3\nobstaculo 4 20\n";
  return s;
}

// Near the file's bounds: a winding track of 5000 points and 1500 short walls.
std::string grande() {
  std::string s = "suelo 1000 1000\nlinea 2";
  char b[64];
  for (int i = 0; i < 5000; ++i) {
    double a = i * 2 * 3.14159265358979 / 4999;
    std::snprintf(b, sizeof b, " %.2f %.2f", 500 + 400 * std::cos(a), 500 + 360 * std::sin(3 * a));
    s += b;
  }
  s += "\n";
  for (int i = 0; i < 1500; ++i) {
    std::snprintf(b, sizeof b, "pared %d %d %d %d\n", 10 + (i % 30) * 30, 10 + (i / 30) * 15, 20 + (i % 30) * 30,
                  10 + (i / 30) * 15);
    s += b;
  }
  return s + "inicio 900 500 90\n";
}

void medir(const char* que, const std::string& texto) {
  descripcion_mundo d;
  std::string error;
  if (!mundo_analizar(texto, que, d, error)) {
    std::printf("robot world, %s: %s\n", que, error.c_str());
    return;
  }
  mundo_abierto m = mundo_crear(d);
  // Forward most of the time, now and then a turn either way or a back-off, so that
  // the robot keeps meeting walls and boxes.
  const std::uint8_t guion[] = {0x0F, 0x0F, 0x0F, 0x0D, 0x0F, 0x0F, 0x07, 0x05, 0x0F, 0x0F};
  constexpr long pasos = 200'000;
  std::int64_t t = 0;
  timespec c0 = reloj_de(CLOCK_THREAD_CPUTIME_ID);
  for (long i = 0; i < pasos; ++i) {
    if (i % 100 == 0) mundo_fijar_motores(*m, guion[(i / 100) % sizeof guion], t);
    t += mundo_paso_ns;
    mundo_avanzar(*m, t);
  }
  double cpu = segundos(c0, reloj_de(CLOCK_THREAD_CPUTIME_ID));
  double por_segundo = static_cast<double>(pasos) / cpu;
  double veces = por_segundo * static_cast<double>(mundo_paso_ns) / 1e9;
  std::printf("robot world, %s: %.0f steps per second of a core, %.0f times real time, ratio %.2f to the 100 times goal\n",
              que, por_segundo, veces, veces / 100);
}

}  // namespace

int main() {
  medir("line follower's track", pista);
  medir("room with 20 boxes", sala());
  medir("track of 5000 points among 1500 walls", grande());
  return 0;
}
