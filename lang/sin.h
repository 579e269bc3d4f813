// SIN: the parser, which turns a program file into a statement tree through the
// lexer, and the tree printer.
#pragma once

#include <cstdint>

#include "lang/ast.h"
#include "platform/fichero_texto.h"

// Deepest nesting of SI and REPITE bodies that a parsed tree can hold: a body
// nested deeper is refused as "No hay memoria suficiente". Every walker of the
// tree may recurse once per body level up to this bound.
constexpr int anidamiento_maximo = 1000;

// Parses the whole file. On success the top-level list (null for a program without
// statements) and *error 0; on failure *error 1 and null.
sentencias* crear_ast(fichero_texto* fd, int* error);
const char* getsin_error();
std::int16_t get_num_sin_error();
num_linea get_linea_error();

// Lists a tree on standard output as indented source-like text.
void print_ast(sentencias* ls);
