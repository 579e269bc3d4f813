#include "platform/entorno.h"

#include <cstdlib>

void fijar_entorno(const char* nombre, const char* valor) {
#ifdef _WIN32
  _putenv_s(nombre, valor);
#else
  setenv(nombre, valor, 1);
#endif
}
