// SEM, its errors: a number that the board has no input, motor or output for.
#pragma once

#include <cstdint>

enum codigo_sem : std::int16_t {
  e_entrada_inexistente = 1,
  e_motor_inexistente = 2,
  e_salida_inexistente = 3,
};

// The message of `codigo`, or null for 0 and for a number the checker never sets.
const char* mensaje_sem(std::int16_t codigo);
