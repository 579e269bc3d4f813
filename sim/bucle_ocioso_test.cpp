// Skipping an idle loop changes nothing the chip or the PC can see: two boards run
// the same program against the same line and events, one skipping and one running
// every cycle, and must agree at every checkpoint.
#include "sim/bucle_ocioso.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/placa.h"
#include "sim/programa_prueba.h"
#include "sim/qmserver_imagen.h"

namespace {

using prueba_placa::ensamblar;
using prueba_placa::imagen_ram;

// Something that happens to both boards at a time: a byte from the PC, or a port A pin.
struct suceso_prueba {
  double ms;
  enum { byte_pc, pin_a } que;
  int valor;
  bool alto = false;
};

struct caso {
  const char* nombre;
  const char* fuente;  // nullptr: the server program
  std::uint8_t config;
  std::vector<suceso_prueba> sucesos;
  double ms;         // how long both run
  double saltado;    // at least this share of the cycles skipped
  bool (*hecho)(const placa&);  // the program got where it should
};

// The state that the chip's program or the PC could tell apart.
void comparar(placa& a, placa& b) {
  ASSERT_EQ(a.ciclos, b.ciclos);
  EXPECT_EQ(a.cpu.pc, b.cpu.pc);
  EXPECT_EQ(a.cpu.a, b.cpu.a);
  EXPECT_EQ(a.cpu.b, b.cpu.b);
  EXPECT_EQ(a.cpu.x, b.cpu.x);
  EXPECT_EQ(a.cpu.y, b.cpu.y);
  EXPECT_EQ(a.cpu.sp, b.cpu.sp);
  EXPECT_EQ(a.cpu.ccr, b.cpu.ccr);
  EXPECT_EQ(a.cpu.ciclos, b.cpu.ciclos);
  EXPECT_EQ(a.cpu.estado, b.cpu.estado);
  EXPECT_EQ(a.ram, b.ram);
  EXPECT_EQ(a.t.ciclos, b.t.ciclos);
  for (std::uint8_t r = reg_cforc; r <= reg_pacnt; ++r) EXPECT_EQ(temporizador_leer(a.t, r), temporizador_leer(b.t, r)) << int(r);
  EXPECT_EQ(temporizador_porta(a.t), temporizador_porta(b.t));
  EXPECT_EQ(a.t.cop_desde, b.t.cop_desde);
  EXPECT_EQ(a.s.scsr, b.s.scsr);
  EXPECT_EQ(a.s.rdr, b.s.rdr);
  EXPECT_EQ(a.s.vistos_rx, b.s.vistos_rx);
  ASSERT_EQ(a.s.txd.bajos.size(), b.s.txd.bajos.size());
  for (std::size_t i = 0; i < a.s.txd.bajos.size(); ++i) {
    EXPECT_EQ(a.s.txd.bajos[i].inicio, b.s.txd.bajos[i].inicio);
    EXPECT_EQ(a.s.txd.bajos[i].fin, b.s.txd.bajos[i].fin);
  }
}

// A main loop of BRA on itself, TOC2 every 3000 counts through $00DC toggling PA6,
// the RTI through $00EB counting into $0081.
const char* const interrupciones = R"(
        .text
        lds   #0xc3
        ldx   #0x1000
        ldaa  #0x7E
        staa  *0xdc
        staa  *0xeb
        ldd   #oc2
        std   *0xdd
        ldd   #rti
        std   *0xec
        ldaa  #0x40
        staa  0x20,x
        staa  0x22,x
        staa  0x24,x
        cli
1:      bra   1b
oc2:    ldd   0x18,x
        addd  #3000
        std   0x18,x
        ldaa  #0x40
        staa  0x23,x
        inc   *0x80
        rti
rti:    ldaa  #0x40
        staa  0x25,x
        inc   *0x81
        rti
)";

// Polls TFLG1 for OC3F with BRCLR on itself, five times, then waits on RAM that
// only the RTI handler changes, then sleeps in WAI for the RTI, and in the end
// stops feeding the COP (CONFIG with NOCOP clear, DISR cleared) in a BRA on itself;
// the COP reset leads through $00FA to another BRA on itself. The stack sits below
// the pseudo-vectors, which the firmware's $00FF would overwrite.
const char* const sondeos = R"(
        .text
        lds   #0xc3
        ldx   #0x1000
        clr   0x3e,x
        ldaa  #0x7E
        staa  *0xeb
        staa  *0xfa
        ldd   #rti
        std   *0xec
        ldd   #cop
        std   *0xfb
        ldaa  #1
        staa  0x39,x
        ldab  #5
1:      ldaa  #0x20
        staa  0x23,x
2:      brclr 0x23,x, #0x20, 2b
        ldaa  #0x55
        staa  0x3a,x
        ldaa  #0xAA
        staa  0x3a,x
        decb
        bne   1b
        ldaa  #0x40
        staa  0x25,x
        staa  0x24,x
        cli
3:      brclr *0x90, #0x01, 3b
        wai
        wai
4:      bra   4b
rti:    ldaa  #0x40
        staa  0x25,x
        inc   *0x90
        rti
cop:    inc   *0x91
5:      bra   5b
)";

// A falling edge on PA2 captured by IC1, polled with BRSET on itself.
const char* const captura = R"(
        .text
        ldx   #0x1000
        ldaa  #0x20
        staa  0x21,x
1:      brclr 0x23,x, #0x04, 1b
        ldd   0x10,x
        std   *0x80
2:      bra   2b
)";

TEST(BucleOcioso, SaltarEsComoCorrerlo) {
  const double bit = bit_ns(9600);
  const caso casos[] = {
      {"server waiting, then an alive query and a port write",
       nullptr,
       0x0D,
       {{20, suceso_prueba::byte_pc, 0x44},
        {100, suceso_prueba::byte_pc, 0x42},
        {101.05, suceso_prueba::byte_pc, 0x08},
        {102.1, suceso_prueba::byte_pc, 0x10},
        {103.15, suceso_prueba::byte_pc, 0x01},
        {104.2, suceso_prueba::byte_pc, 0x00},
        {105.25, suceso_prueba::byte_pc, 0x10}},
       400,
       0.8,
       [](const placa& p) { return p.portd == 0x10 && !p.s.txd.bajos.empty(); }},
      {"BRA on itself between TOC2 and RTI interrupts", interrupciones, 0x0D, {}, 200, 0.8,
       [](const placa& p) { return p.ram[0x80] >= 100 && p.ram[0x81] >= 40; }},
      {"BRCLR on TFLG1, BRCLR on RAM, WAI, then a COP reset", sondeos, 0x09, {}, 500, 0.5,
       [](const placa& p) { return p.ram[0x91] == 1 && p.cpu.pc >= 0x40; }},
      {"BRCLR on TFLG1 for an input capture", captura, 0x0D,
       {{30, suceso_prueba::pin_a, 2, true}, {61.3, suceso_prueba::pin_a, 2, false}}, 100, 0.8,
       [](const placa& p) { return p.ram[0x80] != 0 || p.ram[0x81] != 0; }},
  };
  for (const caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    imagen_ram img;
    if (c.fuente) {
      ASSERT_TRUE(ensamblar(c.fuente, img));
    } else {
      std::copy(imagen_servidor.begin(), imagen_servidor.end(), img.begin());
    }
    placa a, b;
    for (placa* p : {&a, &b}) {
      placa_iniciar(*p, nullptr);
      p->config = c.config;
      placa_encender_cargada(*p, img.data());
    }
    b.saltar = false;
    // Checkpoints at uneven steps, as the line's thread makes them, and at every event.
    std::size_t siguiente = 0;
    for (double ms = 0; ms < c.ms;) {
      double hasta = ms + 1.37;
      if (siguiente < c.sucesos.size() && c.sucesos[siguiente].ms < hasta) hasta = c.sucesos[siguiente].ms;
      const auto t = static_cast<instante>(hasta * 1e6);
      for (placa* p : {&a, &b}) placa_avanzar(*p, t);
      const int fallos = testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
      comparar(a, b);
      if (testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != fallos) {
        ADD_FAILURE() << "at " << hasta << " ms";
        break;
      }
      for (; siguiente < c.sucesos.size() && c.sucesos[siguiente].ms <= hasta; ++siguiente) {
        const suceso_prueba& s = c.sucesos[siguiente];
        for (placa* p : {&a, &b}) {
          // Past where the boards have run, as the line's thread stamps the PC's bytes.
          if (s.que == suceso_prueba::byte_pc) onda_trama(p->s.rxd, t + 50'000, bit, static_cast<std::uint8_t>(s.valor));
          else placa_fijar_pin_a(*p, s.valor, s.alto);
        }
      }
      ms = hasta;
    }
    EXPECT_TRUE(c.hecho(a));
    EXPECT_EQ(b.ciclos_saltados, 0u);
    EXPECT_GE(static_cast<double>(a.ciclos_saltados), c.saltado * static_cast<double>(a.ciclos))
        << "the idle loops were skipped";
    EXPECT_EQ(a.cpu.ilegales, 0u);
  }
}

}  // namespace
