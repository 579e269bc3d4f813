// Helpers for the front end's tests and benchmark: a program text written to a
// temporary file, and a parsed tree that releases itself.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "lang/ast.h"
#include "lang/sin.h"
#include "platform/fichero_texto.h"

struct fuente_temporal {
  std::string ruta;
  explicit fuente_temporal(std::string_view texto) {
    char plantilla[] = "/tmp/intvelko_lang_XXXXXX";
    int fd = mkstemp(plantilla);
    if (fd < 0) std::abort();
    for (std::size_t escrito = 0; escrito < texto.size();) {
      ssize_t n = write(fd, texto.data() + escrito, texto.size() - escrito);
      if (n <= 0) std::abort();
      escrito += static_cast<std::size_t>(n);
    }
    close(fd);
    ruta = plantilla;
  }
  ~fuente_temporal() { unlink(ruta.c_str()); }
  fuente_temporal(const fuente_temporal&) = delete;
  fuente_temporal& operator=(const fuente_temporal&) = delete;
};

struct liberador_ast {
  void operator()(sentencias* ls) const { liberar_ast(ls); }
};
using arbol_ptr = std::unique_ptr<sentencias, liberador_ast>;

// Parses `texto` as a program file.
inline arbol_ptr analizar_texto(std::string_view texto, int* error) {
  fuente_temporal f(texto);
  fichero_texto_ptr fd(ft_abrir(f.ruta.c_str()));
  if (!fd) std::abort();
  return arbol_ptr(crear_ast(fd.get(), error));
}
