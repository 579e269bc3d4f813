// Arbitrary files through the S19 reader and the memory images built from it; with the
// first byte's bit 1 set, first through adaptar_s19, as velkocarga and velkosim read them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "s19/s19.h"
#include "s19/s19_herramientas.h"
#include "s19/s19util.h"

namespace {

char ruta[64];

void borrar_fichero() { unlink(ruta); }

// The file the reader opens by name: in memory (tmpfs), made once and kept open, so
// that each input costs a truncation and a write, not a file made on disk.
int fichero_en_memoria() {
  static int fd = -1;
  if (fd >= 0) return fd;
  for (const char* carpeta : {"/dev/shm", "/tmp"}) {
    std::snprintf(ruta, sizeof ruta, "%s/intvelko_fuzz_%d.s19", carpeta, static_cast<int>(getpid()));
    fd = open(ruta, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) break;
  }
  if (fd < 0) std::abort();
  std::atexit(borrar_fichero);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  const int fd = fichero_en_memoria();
  if (n == 0) return 0;
  int modo = datos[0] & 1;
  std::string texto(reinterpret_cast<const char*>(datos + 1), n - 1);
  if (datos[0] & 2) {
    ajustes_s19 ajustes;
    std::string adaptado = adaptar_s19(texto, ajustes);
    // Text mode's end of file is gone, and every line ends in CR LF and nothing else.
    if (adaptado.find('\x1A') != std::string::npos) std::abort();
    for (std::size_t i = 0; i < adaptado.size(); ++i) {
      bool cr = adaptado[i] == '\r', lf = adaptado[i] == '\n';
      if (cr && (i + 1 == adaptado.size() || adaptado[i + 1] != '\n')) std::abort();
      if (lf && (i == 0 || adaptado[i - 1] != '\r')) std::abort();
    }
    if (adaptado.size() > texto.size() * 2) std::abort();  // at most a CR before each LF
    texto = std::move(adaptado);
  }
  if (ftruncate(fd, 0) != 0 || pwrite(fd, texto.data(), texto.size(), 0) != static_cast<ssize_t>(texto.size()))
    std::abort();

  char nombre[sizeof ruta + 4];
  std::strcpy(nombre, ruta);
  sfichs19 img{};
  if (abrir_s19(nombre, &img, modo)) {
    byte ramint[tam_ramint], ramintoc[tam_ramint], eeprom[tam_eeprom] = {}, eepromoc[tam_eeprom];
    s19toramint(img, ramint, ramintoc);
    s19toeeprom(img, eeprom, eepromoc);
    int ov = 0;
    situacion_progs19(img, &ov);
    char texto[largo_raminttoc + 1];
    raminttoc(ramint, texto);
    if (std::strlen(texto) != largo_raminttoc) std::abort();
    std::uint32_t suma = 0;
    for (std::uint16_t r = 1; r <= getnregs19(img); ++r) {
      byte cod[37], tam = 0;
      if (!leercod_s19(img, r, cod, &tam) || tam > 37) std::abort();
      suma += tam;
    }
    if (suma != getnbytes19(img)) std::abort();
    cerrar_s19(img);
  } else if (img.cabeza != nullptr || img.nreg != 0 || img.nbytes != 0 || geterrors19() == nullptr) {
    std::abort();  // a failed reading leaves an empty image and says why
  }
  return 0;
}
