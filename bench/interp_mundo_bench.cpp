// The interpreter on a simulated board that sits on a robot in a world, side by side
// with the same board without one: the SALIDA statement rate while the robot drives,
// and the whole process's CPU share during an ESPERA while the robot drives and while
// it stands still. A plain program; it prints one figure a line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "apoyo/temporal.h"
#include "bench/medida.h"
#include "driver/serie_puerto.h"
#include "interp/int.h"
#include "lang/ast.h"
#include "link/qmclient.h"
#include "link/serie.h"

namespace {

// A floor long enough that the robot, driving straight from its left end, meets no
// wall during the whole session.
constexpr const char* mundo_llano = "suelo 5000 300\ninicio 100 150 0\n";

// MOTOR(1,DERECHA); MOTOR(2,DERECHA); then `siguiente`: every run starts with the
// motors off, so a run that wants the robot driving sets both wheels first.
struct ruedas_adelante {
  smotor m1{1, 1, m_derecha}, m2{2, 1, m_derecha};
  sentencias n_m2, raiz;
  explicit ruedas_adelante(sentencias* siguiente) : n_m2{s_motor, &m2, siguiente}, raiz{s_motor, &m1, &n_m2} {}
};

struct medida {
  double ritmo = 0;            // statements a second, the robot driving when there is a world
  double cpu_conduciendo = 0;  // whole process, % of a core, during an ESPERA with both wheels forward
  double cpu_quieto = 0;       // the same with both wheels stopped
  bool completa = false;
  bool conectada = false;
};

// Runs `raiz` with standard output sent away: its wall time, and the CPU share of
// the whole process over it, in % of a core.
double correr(sentencias* raiz, bool& bien, double* cpu = nullptr) {
  salida_a_fichero m;
  timespec w0 = reloj_de(CLOCK_MONOTONIC), c0 = reloj_de(CLOCK_PROCESS_CPUTIME_ID);
  bien &= interpreta_ast(raiz) != 0;
  timespec c1 = reloj_de(CLOCK_PROCESS_CPUTIME_ID), w1 = reloj_de(CLOCK_MONOTONIC);
  if (cpu) *cpu = 100.0 * segundos(c0, c1) / segundos(w0, w1);
  return segundos(w0, w1);
}

// One session on the board that COM1 names: the SALIDA run with the wheels forward,
// then, when `decimas` is above 0, an ESPERA with them forward and one with them stopped.
medida medir(const std::string& com1, int pasadas, int decimas) {
  medida r;
  setenv("INTVELKO_COM1", com1.c_str(), 1);
  abrir_puerto_serie(1);
  baudios(9600);
  if (!check_conexion()) {
    std::fprintf(stderr, "the simulated board (%s) does not answer\n", com1.c_str());
    cerrar_puerto_serie();
    return r;
  }
  r.conectada = true;
  bool bien = true;
  programa_salidas salidas(static_cast<std::int16_t>(pasadas));
  ruedas_adelante con_salidas(&salidas.raiz);
  r.ritmo = (2.0 * pasadas + 2) / correr(&con_salidas.raiz, bien);
  if (decimas <= 0) {
    r.completa = bien;
    cerrar_puerto_serie();
    return r;
  }

  sesp espera{static_cast<std::int16_t>(decimas), 5};
  sentencias n_espera{s_espera, &espera, nullptr};
  ruedas_adelante con_espera(&n_espera);
  correr(&con_espera.raiz, bien, &r.cpu_conduciendo);
  correr(&n_espera, bien, &r.cpu_quieto);
  r.completa = bien;
  cerrar_puerto_serie();
  return r;
}

double mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int pasadas = argc > 1 ? std::atoi(argv[1]) : 300;
  int decimas = argc > 2 ? std::atoi(argv[2]) : 50;
  fichero_temporal mundo(mundo_llano);
  // Never a real device: COM1 is the simulated board with the server already running.
  const std::string sin_mundo = "sim:cargada", con_mundo = "sim:cargada,mundo=" + mundo.ruta;
  medida base = medir(sin_mundo, pasadas, decimas);
  medida m = medir(con_mundo, pasadas, decimas);
  if (!base.conectada || !m.conectada) return 1;
  // The rate is the line's, to a percent or two from run to run on a busy machine: the
  // median of three runs of each, taken by turns.
  std::vector<double> ritmos_base{base.ritmo}, ritmos{m.ritmo};
  bool completas = base.completa && m.completa;
  for (int k = 0; k < 2; ++k) {
    medida b = medir(sin_mundo, pasadas, 0), w = medir(con_mundo, pasadas, 0);
    ritmos_base.push_back(b.ritmo);
    ritmos.push_back(w.ritmo);
    completas = completas && b.completa && w.completa;
  }
  base.ritmo = mediana(ritmos_base);
  m.ritmo = mediana(ritmos);
  if (!completas) std::printf("[a run stopped early]\n");

  std::printf("statement rate with the robot driving in a world (median of 3): %.1f a second, ratio %.3f to the "
              "board without a world (goal 0.98 or better)\n",
              m.ritmo, m.ritmo / base.ritmo);
  std::printf("ESPERA(%d) with the robot driving, CPU share of the whole process: %.3f%% (%.3f%% without a world); "
              "ratio %.2f to the 2%% goal (goal under 1)\n",
              decimas, m.cpu_conduciendo, base.cpu_conduciendo, m.cpu_conduciendo / 2.0);
  std::printf("ESPERA(%d) with the robot standing still, CPU share of the whole process: %.3f%% (%.3f%% without a "
              "world); ratio %.2f to the 0.3%% goal (goal under 1)\n",
              decimas, m.cpu_quieto, base.cpu_quieto, m.cpu_quieto / 0.3);
  return 0;
}
