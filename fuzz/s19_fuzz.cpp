// Arbitrary files through the S19 reader and the memory images built from it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "s19/s19.h"
#include "s19/s19util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  static char ruta[64];
  if (ruta[0] == '\0') std::snprintf(ruta, sizeof ruta, "/tmp/intvelko_fuzz_%d.s19", static_cast<int>(getpid()));
  if (n == 0) return 0;
  int modo = datos[0] & 1;
  FILE* f = std::fopen(ruta, "wb");
  if (f == nullptr) return 0;
  std::fwrite(datos + 1, 1, n - 1, f);
  std::fclose(f);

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
