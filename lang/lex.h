// LEX: the lexer, which turns a program file into tokens one request at a time,
// reading the file one byte at a time with one character of look-ahead. It never
// rejects a character; its only failure is a failed file read.
#pragma once

#include <cstdint>

#include "platform/fichero_texto.h"

enum ttoken : std::int16_t {
  t_repite = 0,
  t_if = 1,
  t_espera = 2,
  t_salida = 3,
  t_motor = 4,
  t_entrada = 5,
  t_nota = 6,
  t_abre_block = 7,
  t_cierra_block = 8,
  t_abre_par = 9,
  t_cierra_par = 10,
  t_puntycoma = 11,
  t_fin_linea = 12,
  t_fin_fichero = 13,
  t_coma = 14,
  t_numero = 15,
  t_on = 16,
  t_off = 17,
  t_derecha = 18,
  t_izquierda = 19,
  t_unknow = 20,
};

struct tipo_token {
  ttoken tipo;
  std::uint16_t valor;  // only a t_numero token writes it; other kinds leave it as it was
};

// Starts the lexer on a new file: look-ahead a space, no error.
void reset_lex();
// Reads the next token into *t. 1 on success, 0 when a file read failed.
int leer_token(tipo_token* t, fichero_texto* fd);
const char* getlex_error();
std::int16_t get_num_lex_error();
// Diagnostic: a short text for the token on standard output.
void print_token(const tipo_token* t);

// Upper case as the lexer reads it: only 'a'..'z' change.
int upper(int c);
