#include "tests/terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#ifndef INTVELKO_BIN
#error "INTVELKO_BIN names the program under test"
#endif

std::string quitar_colores(std::string_view crudo) {
  std::string limpio;
  limpio.reserve(crudo.size());
  for (std::size_t k = 0; k < crudo.size(); ++k) {
    if (crudo[k] == '\033' && k + 1 < crudo.size() && crudo[k + 1] == '[') {
      // CSI: parameters and intermediates up to a final byte 0x40..0x7E.
      std::size_t f = k + 2;
      while (f < crudo.size() && !(crudo[f] >= 0x40 && crudo[f] <= 0x7E)) ++f;
      k = f;
      continue;
    }
    limpio.push_back(crudo[k]);
  }
  return limpio;
}

std::string ultimo_color(std::string_view crudo) {
  std::string ultimo;
  for (std::size_t k = crudo.find("\033["); k != std::string_view::npos; k = crudo.find("\033[", k + 1)) {
    std::size_t f = k + 2;
    while (f < crudo.size() && !(crudo[f] >= 0x40 && crudo[f] <= 0x7E)) ++f;
    if (f < crudo.size() && crudo[f] == 'm') ultimo = crudo.substr(k, f - k + 1);
  }
  return ultimo;
}

termios modos_de_partida() {
  // The program's bytes are read as written: no output processing on the terminal.
  termios modo{};
  modo.c_iflag = ICRNL;
  modo.c_oflag = 0;
  modo.c_cflag = CS8 | CREAD | CLOCAL;
  modo.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  modo.c_cc[VINTR] = 3;
  modo.c_cc[VQUIT] = 28;
  modo.c_cc[VSUSP] = 26;
  modo.c_cc[VERASE] = 127;
  modo.c_cc[VKILL] = 21;
  modo.c_cc[VEOF] = 4;
  modo.c_cc[VMIN] = 1;
  cfsetispeed(&modo, B38400);
  cfsetospeed(&modo, B38400);
  return modo;
}

namespace {

void escribir_todo(int fd, const char* s, std::size_t n) {
  while (n > 0) {
    ssize_t k = write(fd, s, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return;
    s += k;
    n -= static_cast<std::size_t>(k);
  }
}

// Runs in the child of forkpty, which leads the terminal's session: only
// async-signal-safe calls. The job gets a process group of its own, so that a stop
// really stops it (a process group without a parent in another group of its session
// is never stopped by Control-Z). Never returns.
[[noreturn]] void shell_de_trabajos(const char* programa, char* const* argv, char* const* envp,
                                    const termios* modos_propios) {
  signal(SIGTTOU, SIG_IGN);  // the shell hands the terminal round from the background too
  pid_t trabajo = fork();
  if (trabajo < 0) _exit(125);
  if (trabajo == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    execve(programa, argv, envp);
    _exit(127);
  }
  setpgid(trabajo, trabajo);
  tcsetpgrp(STDIN_FILENO, trabajo);
  for (;;) {
    int estado;
    if (waitpid(trabajo, &estado, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      _exit(125);
    }
    if (WIFEXITED(estado)) _exit(WEXITSTATUS(estado));
    if (WIFSIGNALED(estado)) _exit(128 + WTERMSIG(estado));
    if (!WIFSTOPPED(estado)) continue;
    tcsetpgrp(STDIN_FILENO, getpgrp());
    if (modos_propios != nullptr) tcsetattr(STDIN_FILENO, TCSANOW, modos_propios);
    escribir_todo(STDOUT_FILENO, trabajo_detenido, std::strlen(trabajo_detenido));
    // A line typed at the shell; "fg" continues the job, anything else is ignored.
    for (;;) {
      char orden[16];
      std::size_t n = 0;
      for (;;) {
        char c;
        ssize_t k = read(STDIN_FILENO, &c, 1);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
          kill(-trabajo, SIGKILL);
          _exit(125);
        }
        if (c == '\n' || c == '\r') break;
        if (n < sizeof orden) orden[n++] = c;
      }
      if (n == 2 && orden[0] == 'f' && orden[1] == 'g') break;
    }
    tcsetpgrp(STDIN_FILENO, trabajo);
    kill(-trabajo, SIGCONT);
  }
}

}  // namespace

bool terminal::arrancar(const opciones_programa& opciones, const std::filesystem::path& carpeta) {
  // Everything the child needs is prepared before the fork.
  std::vector<std::string> argumentos;
  std::vector<char*> argv = argv_programa(opciones.argumentos, argumentos);
  std::vector<std::string> extra = {"TERM=xterm"};
  for (const std::string& v : opciones.entorno) {
    auto mismo_nombre = [&v](const std::string& x) { return x.substr(0, x.find('=') + 1) == v.substr(0, v.find('=') + 1); };
    std::erase_if(extra, mismo_nombre);
    extra.push_back(v);
  }
  std::vector<std::string> entorno = entorno_programa(opciones.com, opciones.sin_color, extra);
  std::vector<char*> envp = punteros(entorno);
  std::string dir = carpeta.string();
  std::string programa = opciones.programa.empty() ? INTVELKO_BIN : opciones.programa;

  termios modo = modos_de_partida();
  winsize ventana{25, 80, 0, 0};

  pid_ = forkpty(&extremo_, nullptr, &modo, &ventana);
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (opciones.arranque != arranque_en_terminal::directo)
      shell_de_trabajos(programa.c_str(), argv.data(), envp.data(),
                        opciones.arranque == arranque_en_terminal::trabajo_con_modos_propios ? &modo : nullptr);
    execve(programa.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  fcntl(extremo_, F_SETFL, fcntl(extremo_, F_GETFL) | O_NONBLOCK);
  return true;
}

void terminal::escribir(std::string_view teclas) {
  std::size_t hecho = 0;
  while (hecho < teclas.size()) {
    ssize_t n = write(extremo_, teclas.data() + hecho, teclas.size() - hecho);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      leer(5ms);
      continue;
    }
    if (n <= 0) return;
    hecho += static_cast<std::size_t>(n);
  }
}

void terminal::linea(std::string_view texto) {
  escribir(texto);
  escribir("\r");
}

void terminal::fin_entrada() { escribir("\x04"); }
