#include "platform/consola_copia.h"

#include <atomic>
#include <cstring>

#include "platform/consola.h"

namespace {

std::atomic<copia_consola> copia{nullptr};
std::atomic<int> color_copia{7};  // whether the terminal shows colours or not

}  // namespace

void consola_copiar(copia_consola c) { copia = c; }

void consola_eco(const char* texto) { consola_copia_texto(texto, std::strlen(texto)); }

void consola_copia_color(int pc) {
  if (pc >= 0 && pc <= 15) color_copia = pc;
}

void consola_copia_texto(const char* texto, std::size_t n) {
  copia_consola c = copia;
  if (c) c(color_copia, texto, static_cast<unsigned>(n));
}
