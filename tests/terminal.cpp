#include "tests/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#ifndef INTVELKO_BIN
#error "INTVELKO_BIN names the program under test"
#endif

extern char** environ;

carpeta_temporal::carpeta_temporal() {
  std::string plantilla = (std::filesystem::temp_directory_path() / "intvelko-XXXXXX").string();
  if (mkdtemp(plantilla.data()) != nullptr) ruta_ = plantilla;
}

carpeta_temporal::~carpeta_temporal() {
  std::error_code ec;
  if (!ruta_.empty()) std::filesystem::remove_all(ruta_, ec);
}

std::string carpeta_temporal::escribir(const std::string& nombre, std::string_view contenido) const {
  std::filesystem::path p = ruta_ / nombre;
  std::ofstream f(p, std::ios::binary);
  f.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
  return p.string();
}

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

namespace {

std::vector<std::string> entorno_hijo(const opciones_programa& o) {
  std::vector<std::string> e;
  for (char** v = environ; *v != nullptr; ++v) {
    std::string_view s(*v);
    if (s.starts_with("INTVELKO_COM") || s.starts_with("NO_COLOR=") || s.starts_with("TERM=")) continue;
    e.emplace_back(s);
  }
  for (std::size_t n = 0; n < o.com.size(); ++n) e.push_back("INTVELKO_COM" + std::to_string(n + 1) + "=" + o.com[n]);
  if (o.sin_color) e.emplace_back("NO_COLOR=1");
  e.emplace_back("TERM=xterm");
  return e;
}

}  // namespace

bool terminal::arrancar(const opciones_programa& opciones, const std::filesystem::path& carpeta) {
  // Everything the child needs is prepared before the fork.
  std::vector<std::string> argumentos{"intvelko"};
  argumentos.insert(argumentos.end(), opciones.argumentos.begin(), opciones.argumentos.end());
  std::vector<char*> argv;
  for (auto& a : argumentos) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> entorno = entorno_hijo(opciones);
  std::vector<char*> envp;
  for (auto& v : entorno) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string dir = carpeta.string();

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
  winsize ventana{25, 80, 0, 0};

  pid_ = forkpty(&maestro_, nullptr, &modo, &ventana);
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(INTVELKO_BIN, argv.data(), envp.data());
    _exit(127);
  }
  fcntl(maestro_, F_SETFL, fcntl(maestro_, F_GETFL) | O_NONBLOCK);
  return true;
}

terminal::~terminal() {
  if (pid_ > 0 && !terminado_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (maestro_ >= 0) close(maestro_);
}

void terminal::escribir(std::string_view teclas) {
  std::size_t hecho = 0;
  while (hecho < teclas.size()) {
    ssize_t n = write(maestro_, teclas.data() + hecho, teclas.size() - hecho);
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

bool terminal::leer(std::chrono::milliseconds espera) {
  if (maestro_ < 0) return false;
  pollfd p{maestro_, POLLIN, 0};
  int r = poll(&p, 1, static_cast<int>(espera.count()));
  if (r <= 0) return r == 0 || errno == EINTR;
  char buf[4096];
  for (;;) {
    ssize_t n = read(maestro_, buf, sizeof buf);
    if (n > 0) {
      crudo_.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    return false;  // EIO: no process holds the terminal any more
  }
}

void terminal::leer_durante(std::chrono::milliseconds tiempo) {
  auto fin = std::chrono::steady_clock::now() + tiempo;
  while (std::chrono::steady_clock::now() < fin) {
    auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    if (!leer(std::max(queda, std::chrono::milliseconds(1)))) break;
  }
}

bool terminal::esperar(std::string_view texto, std::chrono::milliseconds plazo) {
  auto fin = std::chrono::steady_clock::now() + plazo;
  for (;;) {
    std::string limpio = pantalla();
    std::size_t donde = limpio.find(texto, cursor_);
    if (donde != std::string::npos) {
      cursor_ = donde + texto.size();
      return true;
    }
    if (std::chrono::steady_clock::now() >= fin) return false;
    if (!leer(20ms)) {
      // The program's side is closed: what it wrote is all there is.
      limpio = pantalla();
      donde = limpio.find(texto, cursor_);
      if (donde == std::string::npos) return false;
      cursor_ = donde + texto.size();
      return true;
    }
  }
}

std::optional<int> terminal::esperar_fin(std::chrono::milliseconds plazo) {
  if (pid_ <= 0) return std::nullopt;
  auto fin = std::chrono::steady_clock::now() + plazo;
  while (!terminado_) {
    bool abierto = leer(20ms);
    int estado = 0;
    pid_t r = waitpid(pid_, &estado, WNOHANG);
    if (r == pid_) {
      terminado_ = true;
      estado_ = estado;
      break;
    }
    if (!abierto) {
      // Terminal closed but the process not yet reaped: wait for it without reading.
      if (std::chrono::steady_clock::now() >= fin) return std::nullopt;
      usleep(5000);
      continue;
    }
    if (std::chrono::steady_clock::now() >= fin) return std::nullopt;
  }
  while (leer(0ms) && maestro_ >= 0) {
    pollfd p{maestro_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
  }
  if (WIFEXITED(estado_)) return WEXITSTATUS(estado_);
  return 128 + WTERMSIG(estado_);
}
