#include "tests/terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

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

termios modos_de_partida() {
  // The program's bytes are read as written: no output processing on the terminal.
  termios modo{};
  modo.c_iflag = ICRNL;
  modo.c_oflag = 0;
  modo.c_cflag = CS8 | CREAD | CLOCAL;
  modo.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  modo.c_cc[VINTR] = 3;
  modo.c_cc[VQUIT] = 28;
  modo.c_cc[VERASE] = 127;
  modo.c_cc[VKILL] = 21;
  modo.c_cc[VEOF] = 4;
  modo.c_cc[VMIN] = 1;
  cfsetispeed(&modo, B38400);
  cfsetospeed(&modo, B38400);
  return modo;
}

bool terminal::arrancar(const opciones_programa& opciones, const std::filesystem::path& carpeta) {
  // Everything the child needs is prepared before the fork.
  std::vector<std::string> argumentos;
  std::vector<char*> argv = argv_programa(opciones.argumentos, argumentos);
  std::vector<std::string> entorno = entorno_programa(opciones.com, opciones.sin_color, {"TERM=xterm"});
  std::vector<char*> envp = punteros(entorno);
  std::string dir = carpeta.string();
  std::string programa = opciones.programa.empty() ? INTVELKO_BIN : opciones.programa;

  termios modo = modos_de_partida();
  winsize ventana{25, 80, 0, 0};

  pid_ = forkpty(&extremo_, nullptr, &modo, &ventana);
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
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
