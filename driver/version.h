// The answer of velkocarga and velkosim to --version: the package's version (the one
// that cmake/instalar.cmake gives the .deb) and its licence, on standard output.
#pragma once

#include <cstdio>

inline constexpr const char* version_paquete = "1.0";

inline void imprimir_version(const char* programa) {
  std::printf("%s (intvelko) %s\n"
              "Copyright (c) 2026 los autores de intvelko\n"
              "Licencia MIT: es software libre; véase /usr/share/doc/intvelko/copyright.\n",
              programa, version_paquete);
}
