// What the benchmarks that run the interpreter on the simulated board share: clock
// readings, standard output sent elsewhere while they measure, and the program of
// SALIDA statements whose rate they time.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "lang/ast.h"

inline double segundos(const timespec& a, const timespec& b) {
  return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e9;
}

inline timespec reloj_de(clockid_t c) {
  timespec t{};
  clock_gettime(c, &t);
  return t;
}

// Standard output into a file (by default nowhere) while it lives, so that the
// trace lines stay out of the figures.
class salida_a_fichero {
 public:
  explicit salida_a_fichero(const std::string& ruta = "/dev/null") {
    std::fflush(stdout);
    guardada_ = dup(STDOUT_FILENO);
    int f = open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(f, STDOUT_FILENO);
    close(f);
  }
  ~salida_a_fichero() {
    std::fflush(stdout);
    dup2(guardada_, STDOUT_FILENO);
    close(guardada_);
  }
  salida_a_fichero(const salida_a_fichero&) = delete;
  salida_a_fichero& operator=(const salida_a_fichero&) = delete;

 private:
  int guardada_;
};

// REPITE(veces) { SALIDA(1,ON); SALIDA(1,OFF); }
struct programa_salidas {
  ssal on{1, 2, i_on};
  ssal off{1, 3, i_off};
  sentencias n_off{s_salida, &off, nullptr};
  sentencias n_on{s_salida, &on, &n_off};
  srep rep;
  sentencias raiz;
  explicit programa_salidas(std::int16_t veces) : rep{veces, veces, 4, &n_on}, raiz{s_repite, &rep, nullptr} {}
};
