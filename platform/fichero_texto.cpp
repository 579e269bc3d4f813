#include "platform/fichero_texto.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <unistd.h>

#include "platform/fichero_regular.h"

// Our own layer does the text mode: the system's file is read as raw bytes.

struct fichero_texto {
  int fd = -1;
  bool fin = false;  // end of file or Control-Z reached
  char buf[8192];
  int pos = 0;
  int lleno = 0;
  long leidos = 0;   // raw bytes taken from the file so far
  long fallo = -1;   // a test's failing position, or -1
  bool primer_bloque = true;  // the next fill is the file's first
  std::string memoria;  // with no file (fd -1): the bytes to read
};

namespace {

long fallo_planeado = -1;

// A UTF-8 byte-order mark, which editors may put at the start of a text file.
constexpr char bom_utf8[] = "\xEF\xBB\xBF";
constexpr int largo_bom = 3;

// The mark at the very start of the file is no part of its text.
void saltar_bom(fichero_texto* f) {
  if (f->lleno >= largo_bom && std::memcmp(f->buf, bom_utf8, largo_bom) == 0) f->pos = largo_bom;
}

// Next raw byte: 1 and the byte, 0 at the end, -1 on a failed read.
int byte_crudo(fichero_texto* f, char* c) {
  if (f->fin) return 0;
  if (f->pos == f->lleno) {
    std::size_t pedir = sizeof f->buf;
    if (f->fallo >= 0) {
      // The buffer never holds a byte past the failing position.
      if (f->leidos >= f->fallo) return -1;
      pedir = std::min(pedir, static_cast<std::size_t>(f->fallo - f->leidos));
    }
    ssize_t n;
    if (f->fd < 0) {
      n = static_cast<ssize_t>(std::min(pedir, f->memoria.size() - static_cast<std::size_t>(f->leidos)));
      f->memoria.copy(f->buf, static_cast<std::size_t>(n), static_cast<std::size_t>(f->leidos));
    } else {
      do n = read(f->fd, f->buf, pedir);
      while (n < 0 && errno == EINTR);
    }
    if (n < 0) return -1;
    f->leidos += n;
    if (n == 0) {
      f->fin = true;
      return 0;
    }
    f->pos = 0;
    f->lleno = static_cast<int>(n);
    if (f->primer_bloque) saltar_bom(f);
    f->primer_bloque = false;
    if (f->pos == f->lleno) return byte_crudo(f, c);
  }
  *c = f->buf[f->pos++];
  if (*c == '\x1a') {
    f->fin = true;
    return 0;
  }
  return 1;
}

}  // namespace

fichero_texto* ft_abrir(const char* nombre) {
  std::string motivo;
  int fd = abrir_fichero_regular(nombre, motivo);
  if (fd < 0) return nullptr;
  auto* f = new (std::nothrow) fichero_texto;
  if (f == nullptr) {
    close(fd);
    return nullptr;
  }
  f->fd = fd;
  f->fallo = fallo_planeado;
  fallo_planeado = -1;
  return f;
}

fichero_texto* ft_abrir_memoria(std::string texto) {
  auto* f = new (std::nothrow) fichero_texto;
  if (f == nullptr) return nullptr;
  f->memoria = std::move(texto);
  return f;
}

void ft_fallar_lectura(long posicion) { fallo_planeado = posicion < 0 ? -1 : posicion; }

namespace {

// Consume n raw bytes; each carriage return among them is dropped, and one in
// the last place is made up for by reading on.
[[gnu::noinline]] int leer_peticion(fichero_texto* f, char* buf, int n) {
  int entregados = 0;
  for (int i = 0; i < n; ++i) {
    char c;
    int r = byte_crudo(f, &c);
    if (r < 0) return -1;
    if (r == 0) break;
    if (c == '\r') {
      if (i == n - 1) --i;
      continue;
    }
    buf[entregados++] = c;
  }
  return entregados;
}

}  // namespace

int ft_leer(fichero_texto* f, char* buf, int n) {
  // One byte, as the lexer asks for it, straight from the buffer while it holds
  // one; the same as the general read, where a carriage return in the last place
  // reads on.
  if (n == 1) {
    while (!f->fin && f->pos < f->lleno) {
      char c = f->buf[f->pos++];
      if (c == '\r') continue;
      if (c == '\x1a') {
        f->fin = true;
        return 0;
      }
      *buf = c;
      return 1;
    }
  }
  return leer_peticion(f, buf, n);
}

void ft_cerrar(fichero_texto* f) {
  if (f == nullptr) return;
  if (f->fd >= 0) close(f->fd);
  delete f;
}
