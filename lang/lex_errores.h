// LEX, its errors: the lexer's only failure, by the number it reports.
#pragma once

#include <cstdint>

enum codigo_lex : std::int16_t {
  e_lectura_fichero = 1,  // a read of the program file failed
};

// The message of `codigo`, or null for 0 and for a number the lexer never sets.
const char* mensaje_lex(std::int16_t codigo);
