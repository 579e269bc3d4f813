// Arbitrary bytes as a 68HC11 program, run for a bounded number of steps; every step
// must take 1 to 41 E cycles and add exactly that to the cycle count.
//
// An input must be cheap: memory is a 4 KiB map seen through the whole 16-bit address
// space (the bus folds every address into it), filled by repeating the input, so that
// starting afresh is one small copy and every step runs bytes of the input rather than
// a long slide of filler. The CPU still forms every address; only the bus folds it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sim/cpu.h"

// The harness's own branches are no news about the CPU: left out of the coverage map,
// they neither mislead the fuzzer nor cost a trace call on every bus access.
#define SIN_COBERTURA [[clang::no_sanitize("coverage")]]

namespace {

constexpr std::size_t tamano_mapa = 0x1000;
static_assert((tamano_mapa & (tamano_mapa - 1)) == 0, "the bus folds addresses with a mask");

// Enough for loops, calls and interrupts through the folded vectors to play out; few
// enough that an input costs well under 100 microseconds under the sanitizers.
constexpr int pasos_maximos = 400;

std::array<std::uint8_t, tamano_mapa> mapa;

SIN_COBERTURA std::uint8_t leer(void*, std::uint16_t dir) { return mapa[dir & (tamano_mapa - 1)]; }
SIN_COBERTURA void escribir(void*, std::uint16_t dir, std::uint8_t v) { mapa[dir & (tamano_mapa - 1)] = v; }

SIN_COBERTURA void llenar(const std::uint8_t* datos, std::size_t n) {
  if (n == 0) {
    mapa.fill(0x01);  // NOP
    return;
  }
  if (n > tamano_mapa) n = tamano_mapa;
  for (std::size_t i = 0; i < tamano_mapa; i += n) {
    std::memcpy(&mapa[i], datos, n < tamano_mapa - i ? n : tamano_mapa - i);
  }
}

}  // namespace

extern "C" SIN_COBERTURA int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  llenar(datos, n);
  cpu6811 c;
  c.bus = {nullptr, leer, escribir};
  cpu_reset(c, 0x0000);
  c.sp = 0x00FF;
  for (int pasos = 0; pasos < pasos_maximos; ++pasos) {
    std::uint64_t antes = c.ciclos;
    int ciclos = cpu_paso(c);
    if (ciclos <= 0 || ciclos > 41 || c.ciclos != antes + static_cast<std::uint64_t>(ciclos)) std::abort();
    if (c.estado == estado_cpu::parado) break;
  }
  return 0;
}
