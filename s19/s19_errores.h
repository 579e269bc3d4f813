// S19, its errors: what can go wrong reading an S19 file, by the number the reader
// reports.
#pragma once

#include <cstdint>

enum codigo_s19 : std::int16_t {
  e_abrir_fichero = 1,
  e_s19_guiones = 2,  // a line of hyphens that no operation sets
  e_leer_fichero = 3,
  e_formato_s19 = 4,  // a record type or a digit that is not S19 text
  e_checksum = 5,
  e_memoria_registro = 6,
  e_org_solapado = 7,  // a record starts below the end of the one before
  e_s19_libre = 8,     // empty, set by no operation
};

// The message of `codigo` (an 80-character slot, possibly empty), or null for 0 and
// for a number outside the table.
const char* mensaje_s19(std::int16_t codigo);
