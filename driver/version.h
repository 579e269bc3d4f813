// The answer of velkocarga and velkosim to --version: the package's version (project()'s
// in CMakeLists.txt, the one the packages carry too) and its licence, on standard output.
#pragma once

#include <cstdio>

#include "version_paquete.h"

inline void imprimir_version(const char* programa) {
  std::printf("%s (intvelko) %s\n"
              "Copyright (c) 2026 los autores de intvelko\n"
              "Licencia MIT: es software libre; véase /usr/share/doc/intvelko/copyright.\n",
              programa, version_paquete);
}
