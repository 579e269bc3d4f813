#include "platform/consola.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

int colores = -1;  // -1 undecided, 0 no colour, 1 ANSI

bool con_colores() {
  if (colores < 0) colores = (isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr) ? 1 : 0;
  return colores == 1;
}

// ANSI foreground codes for the 16 PC colours; 7, the normal colour, resets instead.
constexpr int ansi[16] = {30, 34, 32, 36, 31, 35, 33, 0, 90, 94, 92, 96, 91, 95, 93, 97};

void escribir(const char* formato, va_list args) {
  std::vfprintf(stdout, formato, args);
  std::fflush(stdout);
}

}  // namespace

void consola_reiniciar() { colores = -1; }

void color(int pc) {
  if (!con_colores() || pc < 0 || pc > 15) return;
  if (pc == 7)
    std::fputs("\033[0m", stdout);
  else
    std::fprintf(stdout, "\033[%dm", ansi[pc]);
}

void consola_printf(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  escribir(formato, args);
  va_end(args);
}

void salida_printf(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  escribir(formato, args);
  va_end(args);
}
