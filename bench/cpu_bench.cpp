// Speed of the 68HC11 core running free (unpaced) on a flat memory bus, in E cycles
// per second of host time and as a multiple of the real chip's 2 MHz E clock.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "sim/cpu.h"
#include "sim/placa.h"
#include "sim/qmserver_imagen.h"

namespace {

constexpr double reloj_e = 2'000'000.0;

struct memoria_plana {
  std::array<std::uint8_t, 65536> m{};
};

std::uint8_t leer(void* ctx, std::uint16_t dir) { return static_cast<memoria_plana*>(ctx)->m[dir]; }
void escribir(void* ctx, std::uint16_t dir, std::uint8_t v) { static_cast<memoria_plana*>(ctx)->m[dir] = v; }

// `a_pasos`: one cpu_paso call an instruction, as a caller that looks between each;
// otherwise the core runs on by itself (cpu_correr), as the board lets it between events.
void medir(benchmark::State& estado, const std::vector<std::uint8_t>& programa, std::uint16_t inicio,
           bool a_pasos = false) {
  memoria_plana mem;
  for (std::size_t i = 0; i < imagen_servidor.size(); ++i) mem.m[i] = static_cast<std::uint8_t>(imagen_servidor[i]);
  for (std::size_t i = 0; i < programa.size(); ++i) mem.m[inicio + i] = programa[i];
  cpu6811 c;
  c.bus = {&mem, leer, escribir};
  // Flat memory is plain memory: every page is reached directly.
  for (std::size_t i = 0; i < 256; ++i) {
    c.bus.directo_leer[i] = &mem.m[i * 256];
    c.bus.directo_escribir[i] = &mem.m[i * 256];
  }
  cpu_reset(c, inicio);
  c.sp = 0x01FF;
  for (auto _ : estado) {
    if (a_pasos) {
      for (int i = 0; i < 100'000; ++i) cpu_paso(c);
    } else {
      for (const std::uint64_t fin = c.ciclos + 400'000; c.ciclos < fin;) cpu_correr(c, fin);
    }
  }
  benchmark::DoNotOptimize(c.a);
  const double ciclos = static_cast<double>(c.ciclos);
  estado.counters["ciclos_E"] = benchmark::Counter(ciclos, benchmark::Counter::kIsRate);
  estado.counters["veces_2MHz"] = benchmark::Counter(ciclos / reloj_e, benchmark::Counter::kIsRate);
}

// The server's delay routine at $00E1 (DEY, CPY #0, BNE), called over and over.
void BM_espera_del_servidor(benchmark::State& estado) {
  medir(estado, {0x8D, 0xDF,   // $0100 BSR $00E1
                 0x20, 0xFC},  //       BRA $0100
        0x0100);
}
BENCHMARK(BM_espera_del_servidor);

// The same, one step at a time.
void BM_espera_del_servidor_a_pasos(benchmark::State& estado) {
  medir(estado, {0x8D, 0xDF, 0x20, 0xFC}, 0x0100, true);
}
BENCHMARK(BM_espera_del_servidor_a_pasos);

// A 256-byte copy from $4000 to $5000 through X and Y, repeated.
void BM_copia_de_memoria(benchmark::State& estado) {
  medir(estado, {0xCE, 0x40, 0x00,        // $0200 LDX #$4000
                 0x18, 0xCE, 0x50, 0x00,  //       LDY #$5000
                 0xC6, 0x00,              //       LDAB #0 (256 passes)
                 0xA6, 0x00,              // $0209 LDAA 0,X
                 0x18, 0xA7, 0x00,        //       STAA 0,Y
                 0x08,                    //       INX
                 0x18, 0x08,              //       INY
                 0x5A,                    //       DECB
                 0x26, 0xF5,              //       BNE $0209
                 0x20, 0xEA},             //       BRA $0200
        0x0200);
}
BENCHMARK(BM_copia_de_memoria);

// The whole board, program in internal RAM: a delay loop (LDY #100, DEY, CPY #0, BNE)
// while TOC2 interrupts every 1000 counts through the pseudo-vector at $00DC, its
// handler moving TOC2 on, the compare toggling PA6. Idle loops are not skipped, so
// that every cycle is run.
void BM_placa_con_temporizador(benchmark::State& estado) {
  static constexpr std::uint8_t programa[] = {
      0xCE, 0x10, 0x00, 0x86, 0x7E, 0x97, 0xDC, 0xCC, 0x00, 0x23, 0xDD, 0xDD, 0x86, 0x40, 0xA7, 0x20,
      0xA7, 0x23, 0xA7, 0x22, 0x0E, 0x18, 0xCE, 0x00, 0x64, 0x18, 0x09, 0x18, 0x8C, 0x00, 0x00, 0x26,
      0xF8, 0x20, 0xF2, 0xEC, 0x18, 0xC3, 0x03, 0xE8, 0xED, 0x18, 0x86, 0x40, 0xA7, 0x23, 0x3B};
  std::array<std::uint16_t, 256> imagen{};
  for (std::size_t i = 0; i < sizeof programa; ++i) imagen[i] = programa[i];
  static placa p;  // large: kept off the stack
  placa_iniciar(p, nullptr);
  p.saltar = false;
  placa_encender_cargada(p, imagen.data());
  const std::uint64_t desde = p.ciclos;
  for (auto _ : estado) placa_avanzar(p, placa_ahora(p) + 100'000 * ns_por_ciclo);
  if (p.cpu.pc >= sizeof programa || p.cpu.ilegales != 0 || p.t.toc[1] == 0xFFFF)
    estado.SkipWithError("the program went astray or was never interrupted");
  const double ciclos = static_cast<double>(p.ciclos - desde);
  estado.counters["ciclos_E_placa"] = benchmark::Counter(ciclos, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_placa_con_temporizador);

}  // namespace

BENCHMARK_MAIN();
