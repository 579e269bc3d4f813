// Helpers shared by the core's tests: a flat 64 KiB memory behind the bus, the
// address test programs start at, and hex text for readable failures.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sim/cpu.h"

namespace prueba_cpu {

struct memoria_plana {
  std::array<std::uint8_t, 65536> m{};
};

inline std::uint8_t leer_plana(void* ctx, std::uint16_t dir) {
  return static_cast<memoria_plana*>(ctx)->m[dir];
}
inline void escribir_plana(void* ctx, std::uint16_t dir, std::uint8_t v) {
  static_cast<memoria_plana*>(ctx)->m[dir] = v;
}

constexpr std::uint16_t origen = 0xC000;

constexpr std::uint8_t H = ccr_h, N = ccr_n, Z = ccr_z, V = ccr_v, C = ccr_c, I = ccr_i,
                       X = ccr_x, S = ccr_s;

inline std::string hex(long v) {
  char t[16];
  std::snprintf(t, sizeof t, "%04lX", v);
  return t;
}

}  // namespace prueba_cpu
