#include "platform/azar.h"

#include <sys/random.h>

#include <cerrno>

bool bytes_aleatorios(unsigned char* b, std::size_t n) {
  std::size_t hecho = 0;
  while (hecho < n) {
    ssize_t r = getrandom(b + hecho, n - hecho, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    hecho += static_cast<std::size_t>(r);
  }
  return true;
}
