// INT: runs a checked statement tree on the board, through its I/O map.
// Before every statement it polls the keyboard and asks the server whether it is
// still alive; a stop leaves its reason and line for the driver to print.
#pragma once

#include <cstdint>

#include "lang/ast.h"

// 1 when the program ran to its end, 0 when it stopped (reason in the error number).
int interpreta_ast(sentencias* ls);
const char* getint_error();
std::int16_t get_num_int_error();
num_linea get_int_linea_error();

// Each returns 1 to go on and 0 to stop.
int interpreta_sentencias(sentencias* ls);
int interpreta_repite(srep* rep);
int interpreta_if(sif* condicional);
int interpreta_espera(sesp* esp);
int interpreta_salida(ssal* sal);
int interpreta_motor(smotor* mot);
int check_kbd();

// The module's state as before the first run: no error, line 1, ports at 0.
void reset_int();
