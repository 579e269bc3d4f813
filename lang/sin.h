// SIN: the parser, which turns a program file into a statement tree through the
// lexer, and the tree printer.
#pragma once

#include <cstdint>

#include "lang/ast.h"
#include "platform/fichero_texto.h"

// Parses the whole file. On success the top-level list (null for a program without
// statements) and *error 0; on failure *error 1 and null.
sentencias* crear_ast(fichero_texto* fd, int* error);
const char* getsin_error();
std::int16_t get_num_sin_error();
std::int16_t get_linea_error();

// Lists a tree on standard output as indented source-like text.
void print_ast(sentencias* ls);
