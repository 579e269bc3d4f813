#include "platform/consola_copia.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/consola.h"

namespace {

std::atomic<copia_consola> copia{nullptr};
std::atomic<int> color_copia{7};  // whether the terminal shows colours or not

}  // namespace

void consola_copiar(copia_consola c) { copia = c; }

void consola_eco(const char* texto) {
  copia_consola c = copia;
  if (c) c(color_copia, texto, static_cast<unsigned>(std::strlen(texto)));
}

void consola_copia_color(int pc) {
  if (pc >= 0 && pc <= 15) color_copia = pc;
}

void consola_copia_texto(const char* formato, va_list args) {
  copia_consola c = copia;
  if (!c) return;
  char corto[512];
  va_list otra;
  va_copy(otra, args);
  int n = std::vsnprintf(corto, sizeof corto, formato, otra);
  va_end(otra);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof corto) {
    c(color_copia, corto, static_cast<unsigned>(n));
    return;
  }
  std::string largo(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(largo.data(), largo.size(), formato, args);
  c(color_copia, largo.data(), static_cast<unsigned>(n));
}
