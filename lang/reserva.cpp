#include "lang/reserva.h"

namespace {
long quedan_para_fallo = 0;  // 0: no failure planned
}

void fallar_reserva(long k) { quedan_para_fallo = k > 0 ? k : 0; }

bool reserva_falla() {
  if (quedan_para_fallo == 0) return false;
  return --quedan_para_fallo == 0;
}
