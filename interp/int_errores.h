// INT, its errors: why a run stopped, by the number the interpreter reports.
#pragma once

#include <cstdint>

enum codigo_int : std::int16_t {
  e_puntero_nulo = 1,    // a statement without its record, an SI without its condition
  e_placa_perdida = 2,   // the server did not answer the alive check, or a port read
  e_parada_usuario = 3,  // space at a poll, a pause or a key wait
  e_tiempo_agotado = 4,  // the clock's allotted time ran out (the simulated board's segundos=)
};

// The message of `codigo`, or null for 0 and for a number the interpreter never sets.
const char* mensaje_int(std::int16_t codigo);
