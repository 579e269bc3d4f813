#include "platform/teclado.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include "platform/consola.h"
#include "platform/reloj.h"

namespace {

// Read by the signal handlers too, hence atomics (lock-free).
std::atomic<bool> hay_terminal{false};
std::atomic<bool> guardado{false};
std::atomic<bool> modo_linea{false};  // canonical with echo for the line being read
termios original{};   // as the terminal was found; also the line mode
termios de_teclas{};  // non-canonical without echo
void (*limpieza)() = nullptr;

void fijar(const termios& t) {
  int r;
  do r = tcsetattr(STDIN_FILENO, TCSANOW, &t);
  while (r < 0 && errno == EINTR);
}

// The mode is announced before it is set, so that a handler that sets it again
// from another thread sets the latest one.
void modo_teclas() {
  modo_linea = false;
  fijar(de_teclas);
}

// A process in the background that sets the terminal's modes would be stopped for it;
// besides, the terminal is then the shell's, or another job's. A terminal that is not
// the controlling one has no foreground to share.
bool en_primer_plano() {
  pid_t delante = tcgetpgrp(STDIN_FILENO);
  return delante < 0 || delante == getpgrp();
}

// The mode of the phase, set again after someone else had the terminal. Only
// async-signal-safe calls; repeated when the phase changed meanwhile.
void retomar_terminal() {
  if (!guardado || !en_primer_plano()) return;
  bool linea;
  do {
    linea = modo_linea;
    tcsetattr(STDIN_FILENO, TCSANOW, linea ? &original : &de_teclas);
  } while (linea != modo_linea);
  consola_color_vigente_urgente();
}

// The terminal as it was found, the terminal's own colour: for a shell that takes it over.
void dejar_terminal() {
  if (guardado && en_primer_plano()) tcsetattr(STDIN_FILENO, TCSANOW, &original);
  consola_color_normal_urgente();
}

extern "C" void al_recibir_senal(int senal) {
  // Only async-signal-safe calls here.
  int e = errno;
  dejar_terminal();
  if (limpieza) limpieza();
  std::signal(senal, SIG_DFL);
  std::raise(senal);  // delivered, with its default action, once this handler returns
  errno = e;
}

void instalar(int senal, void (*manejador)(int), int opciones) {
  struct sigaction sa {};
  sa.sa_handler = manejador;
  sa.sa_flags = opciones;
  sigemptyset(&sa.sa_mask);
  sigaction(senal, &sa, nullptr);
}

extern "C" void al_continuar(int) {
  int e = errno;
  retomar_terminal();
  errno = e;
}

// Control-Z: the terminal goes back to the shell, the process stops as the default
// action would stop it, and on its way on takes the phase's mode back.
extern "C" void al_detener(int senal) {
  int e = errno;
  dejar_terminal();
  std::signal(senal, SIG_DFL);
  std::raise(senal);  // pending while this handler blocks it
  sigset_t esta;
  sigemptyset(&esta);
  sigaddset(&esta, senal);
  pthread_sigmask(SIG_UNBLOCK, &esta, nullptr);  // delivered here: the process stops
  instalar(senal, al_detener, SA_RESTART);
  retomar_terminal();
  errno = e;
}

// The wake-up pipe: its read end is watched beside standard input.
int despertador[2] = {-1, -1};

void abrir_despertador() {
  static std::once_flag una;
  std::call_once(una, [] {
    if (pipe2(despertador, O_CLOEXEC | O_NONBLOCK) != 0) despertador[0] = despertador[1] = -1;
  });
}

// Waits for standard input or a wake; true for a wake, which is taken.
bool esperar_entrada() {
  abrir_despertador();
  pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {despertador[0], POLLIN, 0}};
  for (;;) {
    int r = poll(p, despertador[0] >= 0 ? 2 : 1, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || p[0].revents != 0) return false;  // the read says what it is
    if (p[1].revents != 0) {
      char b[64];
      while (read(despertador[0], b, sizeof b) > 0) {
      }
      return true;
    }
  }
}

void al_salir() {
  teclado_devolver();
  consola_devolver();
  if (limpieza) limpieza();
}

}  // namespace

void teclado_iniciar(void (*al_terminar)()) {
  limpieza = al_terminar;
  hay_terminal = isatty(STDIN_FILENO) == 1;
  bool leido = hay_terminal && tcgetattr(STDIN_FILENO, &original) == 0;
  if (leido) {
    de_teclas = original;
    de_teclas.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    de_teclas.c_cc[VMIN] = 1;
    de_teclas.c_cc[VTIME] = 0;
  }
  guardado = leido;
  static bool instalado = false;
  if (!instalado) {
    instalado = true;
    std::atexit(al_salir);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) instalar(s, al_recibir_senal, 0);
    instalar(SIGTSTP, al_detener, SA_RESTART);
    instalar(SIGCONT, al_continuar, SA_RESTART);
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
  modo_linea = true;
  fijar(original);
}

int tecla_esperando() {
  if (!hay_terminal) return 0;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  int r;
  do r = poll(&p, 1, 0);
  while (r < 0 && errno == EINTR);
  return (r > 0 && (p.revents & POLLIN)) ? 1 : 0;
}

void teclado_despertar() {
  abrir_despertador();
  if (despertador[1] >= 0) (void)!write(despertador[1], "", 1);
}

bool teclado_linea_despertable() { return true; }

int leer_tecla() {
  if (!hay_terminal) return sin_tecla;
  unsigned char c;
  ssize_t n;
  {
    reloj_lectura_persona quien;
    if (esperar_entrada()) return tecla_despierta;
    do n = read(STDIN_FILENO, &c, 1);
    while (n < 0 && errno == EINTR);
  }
  if (n != 1) {
    hay_terminal = false;  // the terminal's input ended: no key will come again
    return sin_tecla;
  }
  reloj_tecla(c);
  return c;
}

bool teclado_abierto() { return hay_terminal; }

std::size_t leer_linea(char* buf, std::size_t tam, bool* despertada) {
  teclado_preparar_linea();
  reloj_lectura_persona quien(hay_terminal);
  std::size_t largo = 0;
  if (despertada) *despertada = false;
  for (;;) {
    if (despertada && esperar_entrada()) {
      // The half-typed line goes: the caller takes the wake's place of it.
      if (modo_linea) tcflush(STDIN_FILENO, TCIFLUSH);
      *despertada = true;
      largo = 0;
      break;
    }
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
