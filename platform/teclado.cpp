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
bool modo_linea = false;  // canonical with echo for the line being read
termios original{};
void (*limpieza)() = nullptr;

void fijar(const termios& t) {
  int r;
  do r = tcsetattr(STDIN_FILENO, TCSANOW, &t);
  while (r < 0 && errno == EINTR);
}

void modo_teclas() {
  termios t = original;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  fijar(t);
  modo_linea = false;
}

extern "C" void al_recibir_senal(int senal) {
  // Only async-signal-safe calls here.
  if (guardado) tcsetattr(STDIN_FILENO, TCSANOW, &original);
  if (limpieza) limpieza();
  std::signal(senal, SIG_DFL);
  std::raise(senal);
}

void al_salir() {
  teclado_devolver();
  if (limpieza) limpieza();
}

}  // namespace

void teclado_iniciar(void (*al_terminar)()) {
  limpieza = al_terminar;
  hay_terminal = isatty(STDIN_FILENO) == 1;
  guardado = hay_terminal && tcgetattr(STDIN_FILENO, &original) == 0;
  static bool instalado = false;
  if (!instalado) {
    instalado = true;
    std::atexit(al_salir);
    struct sigaction sa {};
    sa.sa_handler = al_recibir_senal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
  }
  if (guardado) modo_teclas();
}

void teclado_devolver() {
  if (guardado) fijar(original);
  guardado = false;
  hay_terminal = false;
  modo_linea = false;
}

void teclado_preparar_linea() {
  if (!guardado || modo_linea) return;
  tcflush(STDIN_FILENO, TCIFLUSH);
  fijar(original);
  modo_linea = true;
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
  unsigned char c;
  ssize_t n;
  do n = read(STDIN_FILENO, &c, 1);
  while (n < 0 && errno == EINTR);
  if (n != 1) {
    hay_terminal = false;  // the terminal's input ended: no key will come again
    return sin_tecla;
  }
  return c;
}

std::size_t leer_linea(char* buf, std::size_t tam) {
  teclado_preparar_linea();
  std::size_t largo = 0;
  for (;;) {
    char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1 || c == '\n') break;
    if (largo + 1 < tam) buf[largo++] = c;
  }
  if (tam > 0) buf[largo] = '\0';
  if (modo_linea) modo_teclas();
  return largo;
}
