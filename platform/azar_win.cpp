#include "platform/azar.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

bool bytes_aleatorios(unsigned char* b, std::size_t n) {
  while (n > 0) {
    ULONG pedir = static_cast<ULONG>(std::min<std::size_t>(n, 1u << 20));
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, b, pedir, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
    b += pedir;
    n -= pedir;
  }
  return true;
}
