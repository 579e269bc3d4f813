// The 68HC11 CPU core: registers, one instruction per step, E cycles counted.
// A core is a plain struct; memory and the register block are reached only
// through the bus, so the same core serves the board and velkosim.
#pragma once

#include <array>
#include <cstdint>

// The core's bus. A 256-byte page of plain memory (no side effect, no time) may be
// given in `directo_leer` / `directo_escribir`: its bytes are then reached without a
// call. Every other byte goes through `leer` and `escribir`, with the core's `fase`
// saying in which E cycle of the instruction the access falls.
struct bus6811 {
  void* ctx = nullptr;
  std::uint8_t (*leer)(void* ctx, std::uint16_t dir) = nullptr;
  void (*escribir)(void* ctx, std::uint16_t dir, std::uint8_t valor) = nullptr;
  std::array<const std::uint8_t*, 256> directo_leer{};
  std::array<std::uint8_t*, 256> directo_escribir{};
};

// CCR bits.
enum : std::uint8_t {
  ccr_c = 0x01, ccr_v = 0x02, ccr_z = 0x04, ccr_n = 0x08,
  ccr_i = 0x10, ccr_h = 0x20, ccr_x = 0x40, ccr_s = 0x80,
};

enum class estado_cpu : std::uint8_t {
  ejecutando,
  esperando,  // WAI: registers stacked, waiting for an interrupt
  parado,     // STOP with the S bit clear: clocks stopped
};

struct cpu6811 {
  std::uint8_t a = 0, b = 0;
  std::uint16_t x = 0, y = 0, sp = 0, pc = 0;
  std::uint8_t ccr = ccr_s | ccr_x | ccr_i;
  std::uint64_t ciclos = 0;            // E cycles since reset
  estado_cpu estado = estado_cpu::ejecutando;
  std::uint16_t vectores = 0xFFC0;     // base of the vector table (0xBFC0 in bootstrap mode)
  std::uint32_t ilegales = 0;          // illegal opcode traps taken
  // The E cycle of the instruction in progress, from 0 at its first opcode byte, in
  // which the bus access being made falls (as the manual's cycle-by-cycle tables
  // place it); set for the accesses that go through the bus's calls.
  std::uint8_t fase = 0;
  // The cycle at which cpu_correr ends its run. Cleared (cpu_parar) to end it after
  // the instruction in progress: by the bus's calls when an access may change what the
  // board must look at, and by the core itself when I is cleared or the core starts
  // to wait (WAI, STOP).
  std::uint64_t hasta = 0;
  bus6811 bus;
};

inline std::uint16_t cpu_d(const cpu6811& c) { return static_cast<std::uint16_t>(c.a << 8 | c.b); }

// Reset state: CCR with S, X and I set, running at `pc`; `ciclos` and `ilegales` start
// at 0, A, B, X, Y and SP are cleared (undefined on the chip). `bus` and `vectores`
// are kept: they belong to the board and its mode.
void cpu_reset(cpu6811& c, std::uint16_t pc);

// Executes one instruction (or one idle cycle while waiting or stopped); returns its E cycles.
// WAI returns the 12 cycles of its stacking; the 2 of its vector fetch come on waking.
// Opcode 00 (TEST, special test mode only) traps as illegal, as it does in every other mode.
int cpu_paso(cpu6811& c);

inline void cpu_parar(cpu6811& c) { c.hasta = 0; }

// Executes instructions until `ciclos` reaches `hasta`, cpu_parar is called, or an
// instruction leaves the PC where it was (a loop on itself, which the board skips).
// At least one instruction runs while the core is running. Returns true when it ended
// on an instruction that left the PC where it was.
bool cpu_correr(cpu6811& c, std::uint64_t hasta);

// Takes the interrupt whose vector lies at `vectores` + `desplazamiento` if
// `enmascarable` is false or the I bit is clear: stacks the registers (unless WAI
// already did), sets I and jumps: 14 E cycles, 12 of stacking and 2 of vector fetch;
// after WAI, whose step counted the stacking, the 2 of the fetch (added to `ciclos`).
// Returns 1 when the interrupt was taken. XIRQ (desplazamiento 0x34) is masked by X
// instead of I and sets both; while masked it still ends STOP, and execution goes on
// after the STOP instruction.
int cpu_interrumpir(cpu6811& c, std::uint16_t desplazamiento, bool enmascarable);
