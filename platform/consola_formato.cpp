// The formatted output of consola.h: each call's text is formatted whole before it is
// written, so that a console never gets part of a character (a UTF-8 letter or a cell
// of the progress bar split between two writes).
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/consola.h"
#include "platform/consola_copia.h"
#include "platform/consola_escritura.h"

namespace {

void formatear_y_escribir(flujo_consola f, const char* formato, va_list args) {
  char corto[512];
  va_list copia;
  va_copy(copia, args);
  int n = std::vsnprintf(corto, sizeof corto, formato, copia);
  va_end(copia);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof corto) {
    consola_escribir(f, corto, static_cast<std::size_t>(n));
    if (f == flujo_consola::salida) consola_copia_texto(corto, static_cast<std::size_t>(n));
    return;
  }
  std::string largo(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(largo.data(), largo.size(), formato, args);
  consola_escribir(f, largo.data(), static_cast<std::size_t>(n));
  if (f == flujo_consola::salida) consola_copia_texto(largo.data(), static_cast<std::size_t>(n));
}

}  // namespace

void consola_printf(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  formatear_y_escribir(flujo_consola::salida, formato, args);
  va_end(args);
}

// The same stream as the console's: its own name says what the text is for.
void salida_printf(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  formatear_y_escribir(flujo_consola::salida, formato, args);
  va_end(args);
}

void error_printf(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  formatear_y_escribir(flujo_consola::error, formato, args);
  va_end(args);
}
