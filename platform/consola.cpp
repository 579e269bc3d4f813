#include "platform/consola.h"
#include "platform/consola_copia.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Read by the signal handlers too, hence atomics (lock-free for int).
std::atomic<int> colores{-1};  // -1 undecided, 0 no colour, 1 ANSI
std::atomic<int> color_vigente{7};

// NO_COLOR present and not empty turns colour off; so does a terminal that cannot show it.
bool colores_pedidos() {
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && no_color[0] != '\0') return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

bool con_colores() {
  int c = colores.load();
  if (c < 0) {
    c = (isatty(STDOUT_FILENO) && colores_pedidos()) ? 1 : 0;
    colores = c;
  }
  return c == 1;
}

// ANSI sequences for the 16 PC colours; 7, the normal colour, resets instead.
constexpr const char* secuencia[16] = {
    "\033[30m", "\033[34m", "\033[32m", "\033[36m", "\033[31m", "\033[35m", "\033[33m", "\033[0m",
    "\033[90m", "\033[94m", "\033[92m", "\033[96m", "\033[91m", "\033[95m", "\033[93m", "\033[97m",
};
constexpr int normal = 7;

// Straight to the terminal, past the stream's buffer: async-signal-safe.
void escribir_urgente(const char* s) noexcept {
  std::size_t n = std::strlen(s);
  while (n > 0) {
    ssize_t k = write(STDOUT_FILENO, s, n);
    if (k <= 0) return;  // an interrupted write is not retried: the handler must not hang
    s += k;
    n -= static_cast<std::size_t>(k);
  }
}

void escribir(const char* formato, va_list args) {
  va_list otra;
  va_copy(otra, args);
  std::vfprintf(stdout, formato, args);
  std::fflush(stdout);
  consola_copia_texto(formato, otra);
  va_end(otra);
}

}  // namespace

void consola_reiniciar() {
  colores = -1;
  color_vigente = normal;
  consola_copia_color(normal);
}

void color(int pc) {
  consola_copia_color(pc);
  if (!con_colores() || pc < 0 || pc > 15) return;
  color_vigente = pc;
  std::fputs(secuencia[pc], stdout);
}

void consola_devolver() {
  std::fflush(stdout);
  if (colores.load() != 1 || color_vigente.load() == normal) return;
  color_vigente = normal;
  std::fputs(secuencia[normal], stdout);
  std::fflush(stdout);
}

void consola_color_normal_urgente() noexcept {
  // Whatever the stream still holds, the terminal may have seen a colour already.
  if (colores.load() == 1) escribir_urgente(secuencia[normal]);
}

void consola_color_vigente_urgente() noexcept {
  int c = color_vigente.load();
  if (colores.load() == 1 && c != normal) escribir_urgente(secuencia[c]);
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
