#include "platform/teclado.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool hay_terminal = false;
bool guardado = false;
bool modo_programa = false;
termios original{};
void (*limpieza)() = nullptr;

void restaurar() {
  if (guardado && modo_programa) {
    tcsetattr(STDIN_FILENO, TCSANOW, &original);
    modo_programa = false;
  }
}

extern "C" void al_recibir_senal(int senal) {
  // Only async-signal-safe calls here.
  if (guardado) tcsetattr(STDIN_FILENO, TCSANOW, &original);
  if (limpieza) limpieza();
  std::signal(senal, SIG_DFL);
  std::raise(senal);
}

void al_salir() {
  restaurar();
  if (limpieza) limpieza();
}

}  // namespace

void teclado_iniciar(void (*al_terminar)()) {
  limpieza = al_terminar;
  hay_terminal = isatty(STDIN_FILENO) == 1;
  if (hay_terminal && tcgetattr(STDIN_FILENO, &original) == 0) guardado = true;
  static bool instalado = false;
  if (!instalado) {
    instalado = true;
    std::atexit(al_salir);
    struct sigaction sa {};
    sa.sa_handler = al_recibir_senal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
  }
}

void teclado_modo_programa(bool activo) {
  if (!guardado) return;
  if (!activo) {
    restaurar();
    return;
  }
  termios t = original;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) modo_programa = true;
}

int tecla_esperando() {
  if (!hay_terminal) return 0;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  int r;
  do r = poll(&p, 1, 0);
  while (r < 0 && errno == EINTR);
  return (r > 0 && (p.revents & POLLIN)) ? 1 : 0;
}

int leer_tecla() {
  if (!hay_terminal) return sin_tecla;
  // A key read outside a run still must not echo.
  bool temporal = guardado && !modo_programa;
  if (temporal) teclado_modo_programa(true);
  unsigned char c;
  ssize_t n;
  do n = read(STDIN_FILENO, &c, 1);
  while (n < 0 && errno == EINTR);
  if (temporal) teclado_modo_programa(false);
  if (n != 1) {
    hay_terminal = false;  // the terminal's input ended: no key will come again
    return sin_tecla;
  }
  return c;
}

std::size_t leer_linea(char* buf, std::size_t tam) {
  std::size_t largo = 0;
  for (;;) {
    char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1 || c == '\n') break;
    if (largo + 1 < tam) buf[largo++] = c;
  }
  if (tam > 0) buf[largo] = '\0';
  return largo;
}
