// A person awaited in a loop of short waits: the clock hears of it only when a key
// can come at all.
#include "platform/reloj.h"
#include "platform/teclado.h"

espera_persona::espera_persona() : activa_(teclado_abierto()) {
  if (activa_) reloj_persona(true, false);
}

espera_persona::~espera_persona() {
  if (activa_) reloj_persona(false, false);
}
