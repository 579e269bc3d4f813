#include "platform/fichero_regular.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ruta.h"

namespace {

#ifdef _WIN32
// Windows opens no FIFO that could wait; devices (CON, NUL, COM1) open and are told by fstat.
constexpr int modo_apertura = O_RDONLY | O_BINARY;
#else
// Non-blocking only for the open itself: a FIFO with no writer would hold it.
constexpr int modo_apertura = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
#endif

int abrir(const char* ruta) {
  int fd;
#ifdef _WIN32
  do fd = _wopen(ruta_utf8(ruta).c_str(), modo_apertura);
#else
  do fd = open(ruta, modo_apertura);
#endif
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Reads of a regular file block as they always did once it is known to be one.
bool lecturas_bloqueantes(int fd) {
#ifdef _WIN32
  (void)fd;
  return true;
#else
  int banderas = fcntl(fd, F_GETFL);
  return banderas >= 0 && fcntl(fd, F_SETFL, banderas & ~O_NONBLOCK) == 0;
#endif
}

}  // namespace

int abrir_fichero_regular(const char* ruta, std::string& motivo) {
  int fd = abrir(ruta);
  if (fd < 0) {
    motivo = std::strerror(errno);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    motivo = std::strerror(errno);
    close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    motivo = motivo_no_regular;
    close(fd);
    return -1;
  }
  if (!lecturas_bloqueantes(fd)) {
    motivo = std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

lectura_fichero leer_fichero_regular(const std::string& ruta, std::size_t maximo, std::string& texto,
                                     std::string& motivo) {
  texto.clear();
  int fd = abrir_fichero_regular(ruta.c_str(), motivo);
  if (fd < 0) return lectura_fichero::no_abre;
  lectura_fichero r = lectura_fichero::leido;
  char trozo[4096];
  for (;;) {
    ssize_t n = read(fd, trozo, sizeof trozo);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      motivo = std::strerror(errno);
      r = lectura_fichero::no_lee;
      break;
    }
    if (n == 0) break;
    texto.append(trozo, static_cast<std::size_t>(n));
    if (texto.size() > maximo) {
      r = lectura_fichero::demasiado_grande;
      break;
    }
  }
  close(fd);
  return r;
}
