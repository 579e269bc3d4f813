// SIN, its errors: what can go wrong in a parse, by the number the parser reports.
#pragma once

#include <cstdint>

enum codigo_sin : std::int16_t {
  e_lexico = 1,  // any failed file read
  e_memoria = 2,
  e_instruccion = 3,  // no statement where one may begin
  e_salida_abre_par = 4,
  e_salida_argumento = 5,
  e_salida_coma = 6,
  e_salida_cierra_par = 7,
  e_salida_puntycoma = 8,
  e_espera_abre_par = 9,
  e_espera_argumento = 10,
  e_espera_cierra_par = 11,
  e_espera_puntycoma = 12,
  e_motor_abre_par = 13,
  e_motor_argumento = 14,
  e_motor_coma = 15,
  e_motor_cierra_par = 16,
  e_motor_puntycoma = 17,
  e_si_sin_condicion = 18,
  e_entrada_abre_par = 19,
  e_entrada_argumento = 20,
  e_entrada_coma = 21,
  e_entrada_cierra_par = 22,
  e_bloque_sin_cerrar = 23,
  e_repite_abre_par = 24,
  e_repite_argumento = 25,
  e_repite_cierra_par = 26,
};

// The message of `codigo`, or null for 0 and for a number the parser never sets.
const char* mensaje_sin(std::int16_t codigo);
