// INTVELKO: the program driver. Banner and command line, and the loop that asks
// for a program file, analyses it, runs it on the board and reports the outcome.
#pragma once

#include <cstdint>
#include <string>

#include "lang/ast.h"
#include "platform/fichero_texto.h"

constexpr int largo_nomfich = 80;  // the name and its terminator
extern char nomfich[largo_nomfich];
extern std::int16_t puertopc;

void presenta();
void display_help();
int es_puerto(const char* arg);
int analiza_parametros(int na, char** arg);

int inicializacion(int argc, char** argv);
int pedir_programa(char* prog);
int interpretar(const char* prog);
sentencias* analisis(fichero_texto* fd, int* error);

// The front end's verdict on a program's text, as intvelko prints it: true and
// "OK!", or false with the line and "Error en linea N!! ...". Safe from any thread.
bool comprobar_programa(const std::string& texto, unsigned& linea, std::string& mensaje);
[[noreturn]] void salir();

// The serial driver's receive hooks, installed when the port is opened: nothing to
// do in this system.
void accion_rxcar();
void accion_break();
