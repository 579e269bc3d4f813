// Programs assembled with m68hc11-as run from internal RAM on the simulated board,
// as a user's program would: the timer's counts, interrupts through the RAM
// pseudo-vectors, the COP reset, and an input capture driven by a scenario.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/lector_traza.h"
#include "apoyo/temporal.h"
#include "sim/linea_sim.h"
#include "sim/placa.h"
#include "sim/programa_prueba.h"

namespace {

using prueba_placa::ensamblar;
using prueba_placa::imagen_ram;
using prueba_placa::reemplazar;

// The board with a program in RAM started as after a download, one instruction a step.
struct ProgramaEnPlaca : testing::Test {
  placa p;
  void arrancar(const imagen_ram& img, std::uint8_t config = 0x0D) {
    placa_iniciar(p, nullptr);
    p.config = config;
    placa_encender_cargada(p, img.data());
  }
  void paso() { placa_avanzar(p, static_cast<instante>(p.ciclos + 1) * ns_por_ciclo); }
  std::uint16_t ram16(std::uint16_t dir) const { return static_cast<std::uint16_t>(p.ram[dir] << 8 | p.ram[dir + 1u]); }
  // Steps until the core is at `pc` (true) or `ciclos` more cycles have gone by.
  bool hasta_pc(std::uint16_t pc, std::uint64_t ciclos) {
    const std::uint64_t fin = p.ciclos + ciclos;
    while (p.ciclos < fin) {
      paso();
      if (p.cpu.pc == pc) return true;
    }
    return false;
  }
};

// Reads TCNT across a delay of known length with the prescaler set (bootstrap
// mode: PR may be written at any time), then waits for TOF and reads TCNT again.
// LDD ind,X 5 + STD dir 4 + LDY imm 4 + 1000 x (DEY 4 + BNE 3) = 7013 E cycles.
const char* const prueba_preescala = R"(
        .text
        ldx   #0x1000
        PROLOGO
        ldaa  #PR
        staa  0x24,x
        ldd   0x0e,x
        std   *0x80
        ldy   #1000
1:      dey
        bne   1b
        ldd   0x0e,x
        subd  *0x80
        std   *0x82
        ldaa  #0x80
        staa  0x25,x
2:      brclr 0x25,x, #0x80, 2b
        ldd   0x0e,x
        std   *0x84
        ldaa  #1
        staa  *0x86
3:      bra   3b
)";

TEST_F(ProgramaEnPlaca, Preescala) {
  const struct {
    const char* nombre;
    const char* prologo;
    int pr;
    std::uint64_t factor;
  } casos[] = {
      {"PR 0: E / 1", "", 0, 1},
      {"PR 1: E / 4", "", 1, 4},
      {"PR 2: E / 8", "", 2, 8},
      {"PR 3: E / 16", "", 3, 16},
      // Clearing SMOD leaves the special mode: past 64 cycles PR stays as it is.
      {"normal mode, too late", "ldy #20\n5: dey\n bne 5b\n ldaa #0xA5\n staa 0x3c,x", 3, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    imagen_ram img;
    std::string fuente = reemplazar(prueba_preescala, "PROLOGO", c.prologo);
    ASSERT_TRUE(ensamblar(reemplazar(fuente, "#PR", "#" + std::to_string(c.pr)), img));
    arrancar(img);
    for (std::uint64_t fin = 0x10000 * c.factor + 20000; p.ciclos < fin && !p.ram[0x86];) paso();
    ASSERT_EQ(p.ram[0x86], 1) << "the program did not see TOF";
    EXPECT_GE(ram16(0x82), 7013 / c.factor);
    EXPECT_LE(ram16(0x82), (7013 + c.factor - 1) / c.factor);
    // The BRCLR loop (7 cycles) sees TOF at most one pass after the counter wraps.
    EXPECT_LE(ram16(0x84) * c.factor, 7 + 7 + c.factor);
  }
}

// TOC2 every N counts, its interrupt through the pseudo-vector at $00DC: the
// handler moves TOC2 on by N and counts, the compare toggles PA6 (TCTL1 OM2:OL2 01).
const char* const prueba_toc2 = R"(
        .text
        ldx   #0x1000
        ldaa  #PR
        staa  0x24,x
        ldaa  #0x7E
        staa  *0xdc
        ldd   #isr
        std   *0xdd
        ldaa  #0x40
        staa  0x20,x
        ldd   0x0e,x
        addd  #N
        std   0x18,x
        ldaa  #0x40
        staa  0x23,x
        staa  0x22,x
        cli
1:      bra   1b
isr:    ldd   0x18,x
        addd  #N
        std   0x18,x
        ldaa  #0x40
        staa  0x23,x
        inc   *0x80
        rti
)";

TEST_F(ProgramaEnPlaca, InterrupcionDeTOC2ConmutaPA6) {
  const struct {
    int n, pr;
    std::uint64_t periodo;  // E cycles between toggles
  } casos[] = {{1000, 0, 1000}, {500, 1, 2000}, {100, 3, 1600}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.periodo);
    imagen_ram img;
    ASSERT_TRUE(ensamblar(reemplazar(reemplazar(prueba_toc2, "#N", "#" + std::to_string(c.n)), "#PR",
                                     "#" + std::to_string(c.pr)),
                          img));
    arrancar(img);
    std::vector<std::uint64_t> cambios;
    bool pa6 = false;
    while (cambios.size() < 21 && p.ciclos < 30 * c.periodo) {
      paso();
      const bool ahora = placa_leer(p, 0x1000) & 0x40;
      if (ahora != pa6) cambios.push_back(p.ciclos);
      pa6 = ahora;
    }
    ASSERT_EQ(cambios.size(), 21u);
    // The pin moves on the compare itself, whatever the handler's latency; seen
    // between instructions of the 3-cycle BRA loop.
    for (std::size_t i = 1; i < cambios.size(); ++i) {
      EXPECT_GE(cambios[i] - cambios[i - 1], c.periodo - 2) << i;
      EXPECT_LE(cambios[i] - cambios[i - 1], c.periodo + 2) << i;
    }
    EXPECT_GE(p.ram[0x80], 20) << "one interrupt for each compare";
    EXPECT_LE(p.ram[0x80], 21);
    EXPECT_EQ(p.cpu.ilegales, 0u);
  }
}

// TOC2 written with TCNT + K. Each access lands in its bus cycle: TMSK2 is written
// in cycle 9, TCNT read in cycle 19 (the LDD's fourth, its low byte held with the
// high), TOC2's low byte written in cycle 29 (the STD's last). The program notes
// when OC2F is set.
const char* const prueba_toc2_en_cuenta = R"(
        .text
        ldx   #0x1000
        ldd   #PR * 256 + 0x40
        staa  0x24,x
        stab  0x20,x
        nop
        ldd   0x0e,x
        addd  #K
        std   0x18,x
1:      brclr 0x23,x, #0x40, 1b
        inc   *0x80
2:      bra   2b
)";

TEST_F(ProgramaEnPlaca, TOC2EscritoConLaCuentaQueTCNTTodaviaTiene) {
  const struct {
    const char* nombre;
    int pr, k;
    std::uint64_t igual;  // the cycle of the match
  } casos[] = {
      {"E / 8: the next count, written in it", 2, 1, 30},
      {"E / 16: the count read, written in it", 3, 0, 30},
      // From cycle 9 on, TCNT = 7 + cycle / 4: the read sees 11, the write lands in 14.
      {"E / 4: three counts on, the count the write lands in, matched in it", 1, 3, 30},
      {"E / 4: two counts on, gone by the write: a whole wrap later", 1, 2, (0x10000 + 13 - 7) * 4},
      {"E / 1: the count has moved on, a whole wrap later", 0, 0, 0x10000 + 19},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    imagen_ram img;
    ASSERT_TRUE(ensamblar(reemplazar(reemplazar(prueba_toc2_en_cuenta, "#K", "#" + std::to_string(c.k)), "PR",
                                     std::to_string(c.pr)),
                          img));
    arrancar(img);
    while (!p.ram[0x80] && p.ciclos < 0x10000 * 16 + 1000) paso();
    ASSERT_EQ(p.ram[0x80], 1) << "OC2F never set";
    // Seen by the BRCLR loop (7 cycles) at most one pass late, then the INC (6).
    EXPECT_GE(p.ciclos, c.igual);
    EXPECT_LE(p.ciclos, c.igual + 7 + 7 + 6);
  }
}

// TCNT read at E / 1 from reset, where TCNT counts the cycles: each read gives the
// count of its own bus cycle (the manual's cycle-by-cycle tables), and a double-byte
// read the count of its high byte's cycle, the low byte held for the next.
TEST_F(ProgramaEnPlaca, TCNTLeidoEnElCicloDeSuAcceso) {
  const struct {
    const char* nombre;
    const char* lectura;  // leaves the count in D
    std::uint16_t cuenta;
  } casos[] = {
      {"LDD ext: its fourth cycle", "ldd 0x100e", 3},
      {"LDD ind,X after LDX #", "ldx #0x1000\n ldd 0x0e,x", 3 + 3},
      {"LDD ind,Y after LDY #: the prefix adds a cycle", "ldy #0x1000\n ldd 0x0e,y", 4 + 4},
      {"LDX ext", "ldx 0x100e\n xgdx", 3},
      {"LDAB of the low byte alone", "ldx #0x1000\n clra\n ldab 0x0f,x", 3 + 2 + 3},
      // The high byte read in cycle 255 ($00FF); the low byte, a cycle later, is the held $FF.
      {"LDD as the low byte carries", "ldx #0x1000\n ldy #35\n1: dey\n bne 1b\n ldd 0x0e,x", 3 + 4 + 35 * 7 + 3},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    imagen_ram img;
    ASSERT_TRUE(ensamblar(std::string("        .text\n        ") + c.lectura +
                              "\n        std *0x80\n        ldaa #1\n        staa *0x82\n2:      bra 2b\n",
                          img));
    arrancar(img);
    placa_avanzar(p, 2000 * ns_por_ciclo);  // in one advance: the core runs on by itself
    ASSERT_EQ(p.ram[0x82], 1) << "the program did not end";
    EXPECT_EQ(ram16(0x80), c.cuenta);
  }
}

// OC2F set while the interrupt cannot be taken, then the program lets it through
// with one instruction (UNMASK): the chip enters the handler right after it, before
// the INC that follows. The handler notes whether the INC had run.
const char* const prueba_desenmascarar = R"(
        .text
        ldx   #0x1000
        ldaa  #0x7E
        staa  *0xdc
        ldd   #isr
        std   *0xdd
        PREPARE
        ldd   0x0e,x
        addd  #50
        std   0x18,x
1:      brclr 0x23,x, #0x40, 1b
        UNMASK
        inc   *0x80
2:      bra   2b
isr:    ldaa  *0x80
        staa  *0x81
        ldaa  #1
        staa  *0x82
3:      bra   3b
)";

TEST_F(ProgramaEnPlaca, InterrupcionPendienteEntraTrasLaInstruccionQueLaDejaPasar) {
  const struct {
    const char* nombre;
    const char* preparar;
    const char* desenmascarar;
  } casos[] = {
      {"CLI", "ldaa #0x40\n staa 0x22,x", "cli"},
      {"TAP clearing I", "ldaa #0x40\n staa 0x22,x", "clra\n tap"},
      {"OC2I set with I clear", "cli", "ldaa #0x40\n staa 0x22,x"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    imagen_ram img;
    ASSERT_TRUE(ensamblar(reemplazar(reemplazar(prueba_desenmascarar, "PREPARE", c.preparar), "UNMASK", c.desenmascarar),
                          img));
    arrancar(img);
    // In one advance, as the line gives the board its time: the core runs on by itself.
    placa_avanzar(p, 5000 * ns_por_ciclo);
    ASSERT_EQ(p.ram[0x82], 1) << "the handler never ran";
    EXPECT_EQ(p.ram[0x81], 0) << "the INC ran before the interrupt";
  }
}

// RTI at rate RTR through the pseudo-vector at $00EB: the handler clears RTIF and
// counts; the test notes the cycle at which each interrupt enters the handler.
const char* const prueba_rti = R"(
        .text
        ldx   #0x1000
        ldaa  #0x7E
        staa  *0xeb
        ldd   #isr
        std   *0xec
        ldaa  #RTR
        staa  0x26,x
        ldaa  #0x40
        staa  0x25,x
        staa  0x24,x
        cli
1:      bra   1b
        .org  0x60
isr:    ldaa  #0x40
        staa  0x25,x
        inc   *0x80
        rti
)";

TEST_F(ProgramaEnPlaca, InterrupcionDeTiempoRealACadaRitmo) {
  for (int rtr = 0; rtr < 4; ++rtr) {
    SCOPED_TRACE(rtr);
    const std::uint64_t periodo = std::uint64_t{8192} << rtr;
    imagen_ram img;
    ASSERT_TRUE(ensamblar(reemplazar(prueba_rti, "#RTR", "#" + std::to_string(rtr)), img));
    arrancar(img);
    std::vector<std::uint64_t> entradas;
    while (entradas.size() < 5 && p.ciclos < 7 * periodo)
      if (hasta_pc(0x60, 7 * periodo)) entradas.push_back(p.ciclos);
    ASSERT_EQ(entradas.size(), 5u);
    // The first at one period from reset, seen after the BRA it falls in (at most
    // 2 cycles more), the interrupt entry (14, as SWI) and the JMP of the
    // pseudo-vector (3); then one each period.
    EXPECT_GE(entradas[0], periodo + 17);
    EXPECT_LE(entradas[0], periodo + 19);
    for (std::size_t i = 1; i < entradas.size(); ++i) {
      EXPECT_GE(entradas[i] - entradas[i - 1], periodo - 3) << i;
      EXPECT_LE(entradas[i] - entradas[i - 1], periodo + 3) << i;
    }
    EXPECT_EQ(p.ram[0x80], 4) << "the fifth is just entering";
  }
}

// The COP: CR from the case, DISR cleared (bootstrap mode starts with it set), fed
// eight times, then the program stops feeding it. The COP failure vector ($BFFA)
// leads to the pseudo-vector $00FA, whose JMP goes to the handler at $0060.
const char* const prueba_cop = R"(
        .text
        ldx   #0x1000
        ldaa  #0x7E
        staa  *0xfa
        ldd   #cop
        std   *0xfb
        DISR
        ldaa  #CR
        staa  0x39,x
        ldab  #8
1:      ldaa  #0x55
        staa  0x3a,x
        ldaa  #0xAA
        staa  0x3a,x
        ldy   #2000
2:      dey
        bne   2b
        decb
        bne   1b
        ALIMENTA
3:      bra   3b
        .org  0x60
cop:    inc   *0x90
4:      bra   4b
)";

TEST_F(ProgramaEnPlaca, PerroGuardianReiniciaAlDejarDeAlimentarlo) {
  const struct {
    const char* nombre;
    std::uint8_t config;
    const char* disr;
    const char* alimenta;
    int cr;
    bool reinicia;
  } casos[] = {
      {"CR 0: 16.4 ms", 0x09, "clr 0x3e,x", "", 0, true},
      {"CR 1: 65.5 ms", 0x09, "clr 0x3e,x", "", 1, true},
      {"CR 2: 262 ms", 0x09, "clr 0x3e,x", "", 2, true},
      {"CR 3: 1.05 s", 0x09, "clr 0x3e,x", "", 3, true},
      {"NOCOP in CONFIG", 0x0D, "clr 0x3e,x", "", 0, false},
      {"DISR left set", 0x09, "", "", 0, false},
      {"fed for ever", 0x09, "clr 0x3e,x", "5: ldaa #0x55\n staa 0x3a,x\n ldaa #0xAA\n staa 0x3a,x\n bra 5b", 0, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::uint64_t plazo = std::uint64_t{32768} << (2 * c.cr);
    std::string fuente = reemplazar(reemplazar(prueba_cop, "DISR", c.disr), "ALIMENTA", c.alimenta);
    imagen_ram img;
    ASSERT_TRUE(ensamblar(reemplazar(fuente, "#CR", "#" + std::to_string(c.cr)), img));
    arrancar(img, c.config);
    // The cycle of the last $AA written to COPRST.
    std::uint64_t servicio = 0;
    bool llegado = false;
    // Eight feeds of about 14,000 cycles each, then twice the longest time-out.
    const std::uint64_t limite = 8 * 14100 + 2 * (plazo + 32768);
    while (!llegado && p.ciclos < limite) {
      const bool sirve = placa_leer(p, p.cpu.pc) == 0xA7 && placa_leer(p, static_cast<std::uint16_t>(p.cpu.pc + 1)) == 0x3A &&
                         p.cpu.a == 0xAA;
      if (sirve) servicio = p.ciclos;
      paso();
      llegado = p.cpu.pc == 0x0060;
    }
    ASSERT_EQ(llegado, c.reinicia);
    if (!c.reinicia) continue;
    // No sooner than the nominal period after the last service, at most one
    // E/2^15 tick later.
    EXPECT_GE(p.ciclos - servicio, plazo);
    EXPECT_LE(p.ciclos - servicio, plazo + 32768 + 20);
    EXPECT_EQ(p.ram[0x90], 0) << "the handler has not run yet";
    paso();
    EXPECT_EQ(p.ram[0x90], 1) << "RAM survives the reset";
    EXPECT_EQ(placa_leer(p, 0x103E) & test1_disr, test1_disr) << "registers back to their reset state";
    EXPECT_EQ(placa_leer(p, 0x1039), 0x10);
  }
}

// An input capture on IC1 (PA2) whose edges come from a scenario; the program
// writes TIC1 to port B, where the trace sees it.
const char* const prueba_captura = R"(
        .text
        ldx   #0x1000
        ldaa  #EDG
        staa  0x21,x
        ldaa  #0x04
        staa  0x23,x
1:      brclr 0x23,x, #0x04, 1b
        ldd   0x10,x
        staa  0x04,x
        stab  0x04,x
2:      bra   2b
)";

struct receptor_mudo final : receptor_linea {
  void recibido(std::uint8_t) override {}
  void recibido_break() override {}
};

TEST(CapturaConGuion, FlancoDeUnSucesoDelGuion) {
  const struct {
    const char* nombre;
    int edg;  // TCTL2 EDG1B:EDG1A
    std::uint32_t ciclo;  // of the captured edge: 30 ms rises, 60 ms falls
  } casos[] = {
      {"rising edge", 0x10, 60000},
      {"falling edge", 0x20, 120000},
      {"either edge", 0x30, 60000},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    imagen_ram img;
    ASSERT_TRUE(ensamblar(reemplazar(prueba_captura, "#EDG", "#" + std::to_string(c.edg)), img));
    std::vector<byte> imagen(img.begin(), img.end());
    carpeta_temporal dir;
    const std::string guion = dir.escribir("guion", "30 porta 2 alto\n60 porta 2 bajo\n");
    const std::string traza = dir.de("traza.jsonl");
    receptor_mudo rx;
    std::string error;
    auto l = abrir_linea_sim("cargada,guion=" + guion + ",traza=" + traza, imagen.data(), rx, error);
    ASSERT_TRUE(l) << error;
    std::vector<std::uint16_t> b;
    for (auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         b.size() < 2 && std::chrono::steady_clock::now() < fin;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      b = valores_en(escrituras(leer_traza(traza)), 0x1004);
    }
    l->cerrar();
    ASSERT_EQ(b.size(), 2u);
    const auto tic1 = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
    // TCNT at the edge; the board applies a scenario event between instructions,
    // at most one BRCLR (7 cycles) past its time.
    const auto esperado = static_cast<std::uint16_t>(c.ciclo);
    EXPECT_LE(static_cast<std::uint16_t>(tic1 - esperado), 7) << std::hex << tic1;
  }
}

// A RAM program that lets the COP run and never feeds it, on a board opened with the
// option config=: with NOCOP clear the COP resets the chip, whose failure vector leads
// through $00FA to a handler that writes $EE to port B; with the default CONFIG ($0D,
// NOCOP set) the program counts on port B, a pass of about 17.5 ms, more than a COP
// period (16.4 ms at CR 0), for as long as the test watches.
const char* const prueba_cop_sin_alimentar = R"(
        .text
        ldx   #0x1000
        clr   0x3e,x
        ldaa  #0x7E
        staa  *0xfa
        ldd   #cop
        std   *0xfb
        clr   4,x
1:      ldy   #5000
2:      dey
        bne   2b
        inc   4,x
        bra   1b
        .org  0x60
cop:    ldx   #0x1000
        ldaa  #0xEE
        staa  4,x
3:      bra   3b
)";

TEST(PerroGuardianConLaOpcion, ConfigDecideSiReinicia) {
  const struct {
    const char* opcion;
    bool reinicia;
  } casos[] = {
      {"config=09", true},
      {"config=0D", false},
      {"", false},
  };
  imagen_ram img;
  ASSERT_TRUE(ensamblar(prueba_cop_sin_alimentar, img));
  std::vector<byte> imagen(img.begin(), img.end());
  for (const auto& c : casos) {
    SCOPED_TRACE(c.opcion);
    carpeta_temporal dir;
    const std::string traza = dir.de("traza.jsonl");
    receptor_mudo rx;
    std::string error;
    const std::string opciones = std::string("cargada,traza=") + traza + (*c.opcion ? "," : "") + c.opcion;
    auto l = abrir_linea_sim(opciones, imagen.data(), rx, error);
    ASSERT_TRUE(l) << error;
    // Until the handler has written $EE, or the count has gone past eight passes.
    std::vector<std::uint16_t> b;
    const auto visto = [&] { return !b.empty() && (b.back() == 0xEE || b.back() >= 8); };
    for (auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !visto() && std::chrono::steady_clock::now() < fin;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      b = valores_en(escrituras(leer_traza(traza)), 0x1004);
    }
    l->cerrar();
    ASSERT_TRUE(visto()) << "the program neither counted nor was reset";
    const std::vector<evento_traza> ev = leer_traza(traza);
    const auto resets = std::count_if(ev.begin(), ev.end(), [](const evento_traza& e) { return e.ev == "reset"; });
    if (c.reinicia) {
      EXPECT_EQ(b.back(), 0xEE) << "the COP failure vector was not taken";
      EXPECT_EQ(resets, 1);
      // Reset within the first pass: the count had not moved on.
      EXPECT_LE(b.size(), 3u);
    } else {
      EXPECT_GE(b.back(), 8);
      EXPECT_EQ(resets, 0);
    }
  }
}

}  // namespace
