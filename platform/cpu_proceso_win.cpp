#include "platform/cpu_proceso.h"

#include <windows.h>

namespace {

double segundos(const FILETIME& f) {
  ULARGE_INTEGER u;
  u.LowPart = f.dwLowDateTime;
  u.HighPart = f.dwHighDateTime;
  return static_cast<double>(u.QuadPart) / 1e7;  // 100 ns units
}

}  // namespace

double segundos_cpu_proceso() {
  FILETIME creado, terminado, nucleo, usuario;
  if (!GetProcessTimes(GetCurrentProcess(), &creado, &terminado, &nucleo, &usuario)) return 0;
  return segundos(nucleo) + segundos(usuario);
}
