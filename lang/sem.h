// SEM: the semantic checker, which tests input, output and motor numbers against
// what the board has.
#pragma once

#include <cstdint>

#include "lang/ast.h"

void verificar_ast(sentencias* ast, int* error);
const char* getsem_error();
std::int16_t get_num_sem_error();
num_linea get_sem_linea_error();
