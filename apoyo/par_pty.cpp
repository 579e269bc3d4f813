#include "apoyo/par_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

par_pty::par_pty(bool con_esclavo) {
  maestro_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (maestro_ < 0) return;
  fcntl(maestro_, F_SETFD, FD_CLOEXEC);
  char nombre[PATH_MAX];
  if (grantpt(maestro_) != 0 || unlockpt(maestro_) != 0 || ptsname_r(maestro_, nombre, sizeof nombre) != 0) return;
  ruta_ = nombre;
  if (con_esclavo) {
    esclavo_ = open(nombre, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (esclavo_ < 0) return;
  }
  listo_ = true;
}

par_pty::~par_pty() {
  if (esclavo_ >= 0) close(esclavo_);
  cerrar_maestro();
}

bool par_pty::escribir(std::string_view datos) {
  while (!datos.empty()) {
    ssize_t n = write(maestro_, datos.data(), datos.size());
    if (n <= 0) return false;
    datos.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string par_pty::leer_hasta_quieto(int quieto_ms) {
  std::string s;
  for (;;) {
    pollfd p{maestro_, POLLIN, 0};
    if (poll(&p, 1, quieto_ms) <= 0) return s;
    char b[512];
    ssize_t n = read(maestro_, b, sizeof b);
    if (n <= 0) return s;
    s.append(b, static_cast<std::size_t>(n));
  }
}

std::string par_pty::leer(std::size_t n, std::chrono::milliseconds plazo) {
  std::string s;
  auto fin = std::chrono::steady_clock::now() + plazo;
  while (s.size() < n && std::chrono::steady_clock::now() < fin) {
    pollfd p{maestro_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char b[512];
    ssize_t k = read(maestro_, b, std::min(sizeof b, n - s.size()));
    if (k > 0) s.append(b, static_cast<std::size_t>(k));
  }
  return s;
}

void par_pty::cerrar_maestro() {
  if (maestro_ >= 0) close(maestro_);
  maestro_ = -1;
}
