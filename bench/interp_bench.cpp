// The interpreter's cost on the simulated board: how close a run of SALIDA
// statements comes to what the 9600-baud line allows, and how little CPU a long
// ESPERA takes. A plain program; it prints one figure a line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/medida.h"
#include "driver/serie_puerto.h"
#include "interp/int.h"
#include "lang/ast.h"
#include "link/qmclient.h"
#include "link/serie.h"
#include "sim/placa.h"

namespace {

// Each SALIDA costs the alive request and answer (2 bytes) and a one-byte write
// request (6 bytes): 80 bits at 9600 baud.
constexpr double limite_linea = 9600.0 / (8 * 10);

struct medida {
  double ritmo = 0;          // SALIDA statements a second
  double cpu_hilo = 0;       // CPU share of the interpreter's thread during the ESPERA
  double cpu_proceso = 0;    // of the whole process, simulated board included
  bool completa = false;
  bool conectada = false;    // the board answered the alive check
};

// One session on the simulated board: the SALIDA run, then the ESPERA.
medida medir(int pasadas, int decimas) {
  medida r;
  abrir_puerto_serie(1);
  baudios(9600);
  if (!check_conexion()) {
    std::fprintf(stderr, "the simulated board does not answer\n");
    cerrar_puerto_serie();
    return r;
  }
  r.conectada = true;
  programa_salidas p(static_cast<std::int16_t>(pasadas));
  timespec t0, t1;
  int bien;
  {
    salida_a_fichero m;
    t0 = reloj_de(CLOCK_MONOTONIC);
    bien = interpreta_ast(&p.raiz);
    t1 = reloj_de(CLOCK_MONOTONIC);
  }
  r.ritmo = 2.0 * pasadas / segundos(t0, t1);

  sesp espera{static_cast<std::int16_t>(decimas), 1};
  sentencias nodo{s_espera, &espera, nullptr};
  timespec w0, w1, c0, c1, h0, h1;
  {
    salida_a_fichero m;
    w0 = reloj_de(CLOCK_MONOTONIC);
    c0 = reloj_de(CLOCK_PROCESS_CPUTIME_ID);
    h0 = reloj_de(CLOCK_THREAD_CPUTIME_ID);
    bien &= interpreta_ast(&nodo);
    h1 = reloj_de(CLOCK_THREAD_CPUTIME_ID);
    c1 = reloj_de(CLOCK_PROCESS_CPUTIME_ID);
    w1 = reloj_de(CLOCK_MONOTONIC);
  }
  const double pared = segundos(w0, w1);
  r.cpu_hilo = 100.0 * segundos(h0, h1) / pared;
  r.cpu_proceso = 100.0 * segundos(c0, c1) / pared;
  r.completa = bien;
  cerrar_puerto_serie();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int pasadas = argc > 1 ? std::atoi(argv[1]) : 300;
  int decimas = argc > 2 ? std::atoi(argv[2]) : 50;
  // Never a real device: COM1 is the simulated board with the server already running.
  setenv("INTVELKO_COM1", "sim:cargada", 1);

  // The baseline runs the board cycle by cycle, as without idle skipping.
  placa_saltos_por_omision = false;
  const medida base = medir(pasadas, decimas);
  placa_saltos_por_omision = true;
  const medida m = medir(pasadas, decimas);
  // Without a board there is nothing to measure: no figure rather than a meaningless one.
  if (!base.conectada || !m.conectada) return 1;
  if (!base.completa || !m.completa) std::printf("[a run stopped early]\n");

  std::printf("SALIDA statements: %d, %.1f a second\n", 2 * pasadas, m.ritmo);
  std::printf("ratio to the line limit of %.0f a second: %.3f (goal 0.95 or better)\n", limite_linea,
              m.ritmo / limite_linea);
  std::printf("statement rate with idle skipping: ratio %.3f to the run without it (goal 0.98 or better)\n",
              m.ritmo / base.ritmo);
  std::printf("ESPERA(%d), CPU share of the interpreter's thread: %.3f%% (goal under 1%%)\n", decimas, m.cpu_hilo);
  std::printf("ESPERA(%d), CPU share of the whole process, simulated board included: %.3f%%, %.3f%% without idle "
              "skipping; ratio %.2f to the 0.3%% goal (goal under 1)\n",
              decimas, m.cpu_proceso, base.cpu_proceso, m.cpu_proceso / 0.3);
  return 0;
}
