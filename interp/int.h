// INT: runs a checked statement tree on the board, through its I/O map.
#pragma once

#include <cstdint>

#include "lang/ast.h"

int interpreta_ast(sentencias* ls);
const char* getint_error();
std::int16_t get_num_int_error();
std::int16_t get_int_linea_error();
