// The server program's 256 bytes run on the core against a scripted SCI: the
// commands answer as the protocol says, and the EEPROM delays last their cycles.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "sim/cpu.h"
#include "sim/cpu_prueba.h"
#include "sim/qmserver_imagen.h"

namespace {

using prueba_cpu::memoria_plana;

// Scripted SCI: SCSR always shows TDRE and TC, and RDRF while input is waiting;
// reading SCDR takes the next input byte; writing it records an output byte.
struct sci_guion {
  memoria_plana mem;
  std::deque<std::uint8_t> entrada;
  std::vector<std::uint8_t> salida;
  std::vector<std::pair<std::uint64_t, std::uint8_t>> pprog;  // cycle of the write, value
  const cpu6811* cpu = nullptr;
};

std::uint8_t leer_guion(void* ctx, std::uint16_t dir) {
  auto* s = static_cast<sci_guion*>(ctx);
  if (dir == 0x102E) return static_cast<std::uint8_t>(0xC0 | (s->entrada.empty() ? 0 : 0x20));
  if (dir == 0x102F) {
    if (s->entrada.empty()) return 0;
    std::uint8_t v = s->entrada.front();
    s->entrada.pop_front();
    return v;
  }
  return s->mem.m[dir];
}
void escribir_guion(void* ctx, std::uint16_t dir, std::uint8_t v) {
  auto* s = static_cast<sci_guion*>(ctx);
  if (dir == 0x102F) s->salida.push_back(v);
  else if (dir == 0x103B) s->pprog.push_back({s->cpu->ciclos, v});
  s->mem.m[dir] = v;
}

class Servidor : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < imagen_servidor.size(); ++i)
      s.mem.m[i] = static_cast<std::uint8_t>(imagen_servidor[i]);
    c.bus = {&s, leer_guion, escribir_guion};
    s.cpu = &c;
    cpu_reset(c, 0x0000);
    c.sp = 0x00FF;  // where the bootstrap firmware leaves it
  }
  // Feeds the bytes and runs until the server waits in its command loop with no input left.
  void enviar(std::vector<std::uint8_t> bytes, long limite = 2'000'000) {
    for (std::uint8_t b : bytes) s.entrada.push_back(b);
    long pasos = 0;
    while (pasos++ < limite && !(s.entrada.empty() && c.pc == 0x007D && enbucle())) cpu_paso(c);
    ASSERT_LT(pasos, limite) << "the server did not come back to its loop";
  }
  // The receive routine at $007D is also used inside commands; the loop's call returns to $0017.
  bool enbucle() const {
    return s.mem.m[static_cast<std::uint16_t>(c.sp + 1)] == 0x00 &&
           s.mem.m[static_cast<std::uint16_t>(c.sp + 2)] == 0x17;
  }
  sci_guion s;
  cpu6811 c;
};

TEST_F(Servidor, ContestaALaConsultaDeVida) {
  enviar({0x44});
  EXPECT_EQ(s.salida, (std::vector<std::uint8_t>{0x4A}));
  EXPECT_EQ(s.mem.m[0x102B], 0x30) << "BAUD set to 9600 at start-up";
  EXPECT_EQ(c.ilegales, 0u);
}

TEST_F(Servidor, IgnoraOrdenDesconocidaYSigueContestando) {
  enviar({0x00, 0x99, 0x44});
  EXPECT_EQ(s.salida, (std::vector<std::uint8_t>{0x4A}));
}

TEST_F(Servidor, LeeYEscribeMemoria) {
  s.mem.m[0x1008] = 0x5A;
  s.mem.m[0x1009] = 0xA5;
  enviar({0x41, 0x08, 0x10, 0x02, 0x00});
  EXPECT_EQ(s.salida, (std::vector<std::uint8_t>{0x5A, 0xA5}));
  s.salida.clear();
  enviar({0x42, 0x00, 0x02, 0x03, 0x00, 0x11, 0x22, 0x33});
  EXPECT_TRUE(s.salida.empty());
  EXPECT_EQ(s.mem.m[0x0200], 0x11);
  EXPECT_EQ(s.mem.m[0x0201], 0x22);
  EXPECT_EQ(s.mem.m[0x0202], 0x33);
  enviar({0x41, 0x01, 0x02, 0x02, 0x00});
  EXPECT_EQ(s.salida, (std::vector<std::uint8_t>{0x22, 0x33}));
}

TEST_F(Servidor, TransferenciaQueCruzaFFFF) {
  s.mem.m[0xFFFF] = 0x12;
  s.mem.m[0x0000] = 0x20;  // the server's own first byte
  enviar({0x41, 0xFF, 0xFF, 0x02, 0x00});
  EXPECT_EQ(s.salida, (std::vector<std::uint8_t>{0x12, 0x20}));
}

TEST_F(Servidor, SaltaALaDireccionDada) {
  s.mem.m[0x0300] = 0xCF;  // STOP
  enviar({0x44});
  s.entrada = {0x43, 0x00, 0x03};
  for (int i = 0; i < 200 && c.pc != 0x0300; ++i) cpu_paso(c);
  EXPECT_EQ(c.pc, 0x0300);
}

// The EEPROM loop: each byte echoed before it is programmed, PPROG driven through
// $16, $17, $02, $03, and each delay routine lasting 3344 passes of 12 cycles.
TEST_F(Servidor, ProgramaEepromConSusEsperas) {
  enviar({0x45, 0x00, 0xB6, 0x01, 0x00, 0x9C});
  EXPECT_EQ(s.salida, (std::vector<std::uint8_t>{0x9C}));
  EXPECT_EQ(s.mem.m[0xB600], 0x9C);
  ASSERT_EQ(s.pprog.size(), 5u);
  const std::uint8_t valores[] = {0x16, 0x17, 0x02, 0x03, 0x00};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.pprog[i].second, valores[i]) << i;
  // From STAB PPROG ($17) to STAB PPROG ($02): STAB ext, BSR, PSHY, LDY imm, the
  // loop, PULY, RTS, LDAB imm.
  const std::uint64_t espera = 4 + 6 + 5 + 4 + 3344 * 12 + 6 + 5 + 2;
  EXPECT_EQ(s.pprog[2].first - s.pprog[1].first, espera);
}

TEST_F(Servidor, VariosBytesDeEepromYLecturaDespues) {
  enviar({0x45, 0x10, 0xB6, 0x04, 0x00, 0x00, 0x80, 0xFF, 0x5A});
  EXPECT_EQ(s.salida, (std::vector<std::uint8_t>{0x00, 0x80, 0xFF, 0x5A}));
  EXPECT_EQ(s.pprog.size(), 4u * 4 + 1);
  EXPECT_EQ(s.pprog.back().second, 0x00);
  s.salida.clear();
  enviar({0x41, 0x10, 0xB6, 0x04, 0x00});
  EXPECT_EQ(s.salida, (std::vector<std::uint8_t>{0x00, 0x80, 0xFF, 0x5A}));
}

}  // namespace
