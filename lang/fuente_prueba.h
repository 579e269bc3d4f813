// Helpers for the front end's tests and benchmark: a program text written to a
// temporary file, and a parsed tree that releases itself.
#pragma once

#include <cstdlib>
#include <memory>
#include <string_view>

#include "apoyo/temporal.h"
#include "lang/ast.h"
#include "lang/sin.h"
#include "platform/fichero_texto.h"

struct liberador_ast {
  void operator()(sentencias* ls) const { liberar_ast(ls); }
};
using arbol_ptr = std::unique_ptr<sentencias, liberador_ast>;

// Parses `texto` as a program file.
inline arbol_ptr analizar_texto(std::string_view texto, int* error) {
  fichero_temporal f(texto);
  fichero_texto_ptr fd(ft_abrir(f.ruta.c_str()));
  if (!fd) std::abort();
  return arbol_ptr(crear_ast(fd.get(), error));
}
