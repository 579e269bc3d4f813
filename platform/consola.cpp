#include "platform/consola.h"
#include "platform/consola_copia.h"
#include "platform/consola_escritura.h"

#include <atomic>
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

// Whether the last text written ended mid-line; read and set under the stream's lock
// (an atomic all the same: the thread sanitizer does not see that lock).
std::atomic<bool> en_medio{false};

// The stream's own lock makes each text one piece beside another thread's aviso.
struct cerrojo_salida {
  cerrojo_salida() { flockfile(stdout); }
  ~cerrojo_salida() { funlockfile(stdout); }
  cerrojo_salida(const cerrojo_salida&) = delete;
  cerrojo_salida& operator=(const cerrojo_salida&) = delete;
};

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

void consola_aviso(int pc, const char* texto) {
  cerrojo_salida cerrojo;
  if (en_medio) std::fputs("\n\r", stdout);
  bool colorea = con_colores() && pc >= 0 && pc <= 15;
  if (colorea) std::fputs(secuencia[pc], stdout);
  std::fputs(texto, stdout);
  if (colorea) std::fputs(secuencia[color_vigente.load()], stdout);
  std::fputs("\n\r", stdout);
  en_medio = false;
  std::fflush(stdout);
}

void consola_escribir(flujo_consola f, const char* texto, std::size_t n) {
  if (n == 0) return;
  if (f == flujo_consola::error) {
    std::fflush(stdout);
    std::fwrite(texto, 1, n, stderr);
    std::fflush(stderr);
    return;
  }
  cerrojo_salida cerrojo;
  std::fwrite(texto, 1, n, stdout);
  en_medio = texto[n - 1] != '\n' && texto[n - 1] != '\r';
  std::fflush(stdout);
}
