// Arbitrary bytes as a 68HC11 program in a flat memory, run for a bounded number of cycles.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sim/cpu.h"

namespace {

std::array<std::uint8_t, 0x10000> memoria;

std::uint8_t leer(void*, std::uint16_t dir) { return memoria[dir]; }
void escribir(void*, std::uint16_t dir, std::uint8_t v) { memoria[dir] = v; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  memoria.fill(0x01);  // NOP
  std::memcpy(memoria.data(), datos, n < memoria.size() ? n : memoria.size());
  cpu6811 c;
  c.bus = {nullptr, leer, escribir};
  cpu_reset(c, 0x0000);
  c.sp = 0x00FF;
  for (int pasos = 0; pasos < 20000 && c.ciclos < 100000; ++pasos) {
    std::uint64_t antes = c.ciclos;
    int ciclos = cpu_paso(c);
    if (ciclos <= 0 || ciclos > 41 || c.ciclos != antes + static_cast<std::uint64_t>(ciclos)) std::abort();
    if (c.estado == estado_cpu::parado) break;
  }
  return 0;
}
