// BOOTSTRP, the S19 load: a program read from an S19 file goes into internal RAM
// through the bootstrap download, once it is known to belong there and to fit.
#include <array>
#include <cstdint>

#include "link/bootstrp.h"
#include "link/bootstrp_errores.h"
#include "s19/s19.h"
#include "s19/s19util.h"

int cargars19_ramint(sfichs19 fs19, byte_callback car) {
  // Both checks come before the line is touched: rate, DTR and board stay as they are.
  int ov = 0;
  if (situacion_progs19(fs19, &ov) != s_ramint) {
    fijar_nerror_bootstrp(e_no_ramint);
    return 0;
  }
  if (ov == 1) {
    fijar_nerror_bootstrp(e_desborda);
    return 0;
  }
  std::array<byte, tam_ramint> ramint;
  std::array<byte, tam_ramint> ramintoc;
  s19toramint(fs19, ramint.data(), ramintoc.data());
  return cargar_ramint(ramint.data(), car);
}
