// Whoever watches a run besides the terminal: where the run is, what the program
// last wrote to the ports and read from them, and orders that come from elsewhere
// than the keyboard. The interpreter calls it from its own thread; the watcher
// answers at once.
#pragma once

#include <array>

#include "lang/ast.h"
#include "platform/tipos.h"

struct observador_int {
  virtual ~observador_int() = default;
  // The statement at `linea` is next (0: the run is over).
  virtual void sentencia(num_linea linea) = 0;
  // The run waits for a key (a pause, ESPERA(0)), or goes on.
  virtual void en_espera(bool esperando) = 0;
  // The port bytes as the program last wrote them; port C as it last read it, once it has.
  virtual void puertos(const std::array<byte, 4>& valores, bool entradas_leidas) = 0;
  // An order waiting, as the key it stands for: ' ' stops, 'P' pauses, any other
  // key ends a wait; sin_tecla when there is none. Taken when answered.
  virtual int orden() = 0;
};

// Null: nobody watches.
void int_observar(observador_int* o);
