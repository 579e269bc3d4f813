#include "tests/programa_observado.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

std::vector<char*> argv_programa(const std::vector<std::string>& argumentos, std::vector<std::string>& guardados) {
  guardados = {"intvelko"};
  guardados.insert(guardados.end(), argumentos.begin(), argumentos.end());
  return punteros(guardados);
}

std::vector<std::string> entorno_programa(const std::array<std::string, 4>& com, bool sin_color,
                                          const std::vector<std::string>& extra) {
  std::vector<std::string> e;
  for (char** v = environ; *v != nullptr; ++v) {
    std::string_view s(*v);
    if (s.starts_with("INTVELKO_COM") || s.starts_with("NO_COLOR=")) continue;
    bool sustituida = false;
    for (const std::string& x : extra) sustituida |= s.substr(0, s.find('=') + 1) == x.substr(0, x.find('=') + 1);
    if (!sustituida) e.emplace_back(s);
  }
  for (std::size_t n = 0; n < com.size(); ++n) e.push_back("INTVELKO_COM" + std::to_string(n + 1) + "=" + com[n]);
  if (sin_color) e.emplace_back("NO_COLOR=1");
  e.insert(e.end(), extra.begin(), extra.end());
  return e;
}

std::vector<char*> punteros(std::vector<std::string>& textos) {
  std::vector<char*> p;
  for (auto& t : textos) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

programa_observado::~programa_observado() {
  if (pid_ > 0 && !terminado_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (extremo_ >= 0) close(extremo_);
}

bool programa_observado::leer(std::chrono::milliseconds espera) {
  if (extremo_ < 0) return false;
  pollfd p{extremo_, POLLIN, 0};
  int r = poll(&p, 1, static_cast<int>(espera.count()));
  if (r <= 0) return r == 0 || errno == EINTR;
  char buf[4096];
  for (;;) {
    ssize_t n = read(extremo_, buf, sizeof buf);
    if (n > 0) {
      crudo_.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    return false;  // end of file, or EIO once no process holds the terminal
  }
}

void programa_observado::leer_durante(std::chrono::milliseconds tiempo) {
  auto fin = std::chrono::steady_clock::now() + tiempo;
  while (std::chrono::steady_clock::now() < fin) {
    auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
    if (!leer(std::max(queda, std::chrono::milliseconds(1)))) break;
  }
}

bool programa_observado::esperar(std::string_view texto, std::chrono::milliseconds plazo) {
  auto fin = std::chrono::steady_clock::now() + plazo;
  for (;;) {
    std::size_t donde = buscable().find(texto, cursor_);
    if (donde != std::string::npos) {
      cursor_ = donde + texto.size();
      return true;
    }
    if (std::chrono::steady_clock::now() >= fin) return false;
    if (!leer(20ms)) {
      // The program's side is closed: what it wrote is all there is.
      donde = buscable().find(texto, cursor_);
      if (donde == std::string::npos) return false;
      cursor_ = donde + texto.size();
      return true;
    }
  }
}

std::optional<int> programa_observado::esperar_fin(std::chrono::milliseconds plazo) {
  if (pid_ <= 0) return std::nullopt;
  auto fin = std::chrono::steady_clock::now() + plazo;
  while (!terminado_) {
    bool abierta = leer(20ms);
    int estado = 0;
    if (waitpid(pid_, &estado, WNOHANG) == pid_) {
      terminado_ = true;
      estado_ = estado;
      break;
    }
    if (std::chrono::steady_clock::now() >= fin) return std::nullopt;
    // Output closed but the process not yet reaped: wait for it without reading.
    if (!abierta) usleep(5000);
  }
  while (leer(0ms) && extremo_ >= 0) {
    pollfd p{extremo_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
  }
  if (WIFEXITED(estado_)) return WEXITSTATUS(estado_);
  return 128 + WTERMSIG(estado_);
}
