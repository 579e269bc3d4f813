#include "sim/cpu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "link/qmserver.h"
#include "sim/cpu_tablas.h"

namespace {

// 64 KiB of plain RAM behind the bus.
struct memoria_plana {
  std::array<std::uint8_t, 65536> m{};
};

std::uint8_t leer_plana(void* ctx, std::uint16_t dir) {
  return static_cast<memoria_plana*>(ctx)->m[dir];
}
void escribir_plana(void* ctx, std::uint16_t dir, std::uint8_t v) {
  static_cast<memoria_plana*>(ctx)->m[dir] = v;
}

constexpr std::uint16_t origen = 0xC000;

struct registros_ini {
  std::uint8_t a = 0, b = 0;
  std::uint16_t x = 0, y = 0, sp = 0x01FF;
  std::uint8_t ccr = 0;
};

// -1: the register must keep its starting value (pc: must follow the code).
struct registros_fin {
  int a = -1, b = -1, x = -1, y = -1, sp = -1, ccr = -1, pc = -1;
  long ciclos = -1;
};

using celdas = std::vector<std::pair<std::uint16_t, std::uint8_t>>;

struct caso {
  const char* nombre;
  std::vector<std::uint8_t> codigo;  // at `origen`
  registros_ini ini;
  celdas memoria_ini;
  registros_fin fin;
  celdas memoria_fin;  // every other byte must keep its starting value
  int pasos = 1;
};

std::string hex(long v) {
  char t[16];
  std::snprintf(t, sizeof t, "%04lX", v);
  return t;
}

void ejecutar_caso(const caso& k) {
  SCOPED_TRACE(k.nombre);
  memoria_plana mem;
  for (auto [d, v] : k.memoria_ini) mem.m[d] = v;
  for (std::size_t i = 0; i < k.codigo.size(); ++i) mem.m[origen + i] = k.codigo[i];
  memoria_plana esperada = mem;
  for (auto [d, v] : k.memoria_fin) esperada.m[d] = v;

  cpu6811 c;
  c.bus = {&mem, leer_plana, escribir_plana};
  cpu_reset(c, origen);
  c.a = k.ini.a;
  c.b = k.ini.b;
  c.x = k.ini.x;
  c.y = k.ini.y;
  c.sp = k.ini.sp;
  c.ccr = k.ini.ccr;
  long suma = 0;
  for (int i = 0; i < k.pasos; ++i) suma += cpu_paso(c);

  auto o = [](int v, int ini) { return v < 0 ? ini : v; };
  ASSERT_GE(k.fin.ciclos, 0) << "a case must give its cycles";
  EXPECT_EQ(hex(c.a), hex(o(k.fin.a, k.ini.a))) << "A";
  EXPECT_EQ(hex(c.b), hex(o(k.fin.b, k.ini.b))) << "B";
  EXPECT_EQ(hex(c.x), hex(o(k.fin.x, k.ini.x))) << "X";
  EXPECT_EQ(hex(c.y), hex(o(k.fin.y, k.ini.y))) << "Y";
  EXPECT_EQ(hex(c.sp), hex(o(k.fin.sp, k.ini.sp))) << "SP";
  EXPECT_EQ(hex(c.ccr), hex(o(k.fin.ccr, k.ini.ccr))) << "CCR";
  EXPECT_EQ(hex(c.pc), hex(o(k.fin.pc, static_cast<int>(origen + k.codigo.size())))) << "PC";
  EXPECT_EQ(static_cast<long>(c.ciclos), k.fin.ciclos) << "cycles";
  EXPECT_EQ(suma, k.fin.ciclos) << "cycles returned by the steps";
  EXPECT_EQ(c.ilegales, 0u);
  for (std::size_t d = 0; d < mem.m.size(); ++d)
    if (mem.m[d] != esperada.m[d]) {
      ADD_FAILURE() << "memory at $" << hex(static_cast<long>(d)) << " is " << hex(mem.m[d])
                    << ", expected " << hex(esperada.m[d]);
      break;
    }
}

constexpr std::uint8_t H = ccr_h, N = ccr_n, Z = ccr_z, V = ccr_v, C = ccr_c, I = ccr_i,
                       X = ccr_x, S = ccr_s;

// One instruction per row unless `pasos` says otherwise.
const caso casos_carga[] = {
  {"LDAA imm clears V", {0x86, 0x80}, {.ccr = V | Z | C}, {}, {.a = 0x80, .ccr = N | C, .ciclos = 2}, {}},
  {"LDAA dir", {0x96, 0x40}, {.a = 0x11, .ccr = N}, {{0x40, 0x00}}, {.a = 0, .ccr = Z, .ciclos = 3}, {}},
  {"LDAA ext", {0xB6, 0x12, 0x34}, {}, {{0x1234, 0x7F}}, {.a = 0x7F, .ccr = 0, .ciclos = 4}, {}},
  {"LDAA ind,X", {0xA6, 0x05}, {.x = 0x1000}, {{0x1005, 0x55}}, {.a = 0x55, .ciclos = 4}, {}},
  {"LDAA ind,Y wraps past $FFFF", {0x18, 0xA6, 0xFF}, {.y = 0xFF01}, {{0x0000, 0x99}},
   {.a = 0x99, .ccr = N, .ciclos = 5}, {}},
  {"LDAB ind,X offset is unsigned", {0xE6, 0xFF}, {.x = 0x0100}, {{0x01FF, 0x01}},
   {.b = 0x01, .ciclos = 4}, {}},
  {"LDD ext", {0xFC, 0x01, 0x00}, {}, {{0x0100, 0x12}, {0x0101, 0x34}},
   {.a = 0x12, .b = 0x34, .ciclos = 5}, {}},
  {"LDD dir at $FF reads $0100", {0xDC, 0xFF}, {}, {{0x00FF, 0xAB}, {0x0100, 0xCD}},
   {.a = 0xAB, .b = 0xCD, .ccr = N, .ciclos = 4}, {}},
  {"LDD ind,X", {0xEC, 0x01}, {.x = 0x02FF}, {{0x0300, 0x00}, {0x0301, 0x00}},
   {.a = 0, .b = 0, .ccr = Z, .ciclos = 5}, {}},
  {"LDD ind,Y", {0x18, 0xEC, 0x00}, {.y = 0x0300}, {{0x0300, 0x7F}, {0x0301, 0xFF}},
   {.a = 0x7F, .b = 0xFF, .ciclos = 6}, {}},
  {"LDX imm", {0xCE, 0x80, 0x00}, {}, {}, {.x = 0x8000, .ccr = N, .ciclos = 3}, {}},
  {"LDX dir", {0xDE, 0x40}, {}, {{0x40, 0x10}, {0x41, 0x00}}, {.x = 0x1000, .ciclos = 4}, {}},
  {"LDX ext", {0xFE, 0x03, 0x00}, {}, {{0x300, 0x10}, {0x301, 0x01}}, {.x = 0x1001, .ciclos = 5}, {}},
  {"LDX ind,X", {0xEE, 0x00}, {.x = 0x0300}, {{0x300, 0x12}, {0x301, 0x34}}, {.x = 0x1234, .ciclos = 5}, {}},
  {"LDY imm", {0x18, 0xCE, 0x0D, 0x10}, {}, {}, {.y = 0x0D10, .ciclos = 4}, {}},
  {"LDY dir", {0x18, 0xDE, 0x02}, {.y = 0xFFFF}, {}, {.y = 0, .ccr = Z, .ciclos = 5}, {}},
  {"LDY ext", {0x18, 0xFE, 0x03, 0x00}, {}, {{0x300, 0x12}, {0x301, 0x34}}, {.y = 0x1234, .ciclos = 6}, {}},
  {"LDY ind,Y", {0x18, 0xEE, 0x00}, {.y = 0x0300}, {{0x300, 0x12}, {0x301, 0x34}}, {.y = 0x1234, .ciclos = 6}, {}},
  {"LDS imm", {0x8E, 0x00, 0xFF}, {}, {}, {.sp = 0x00FF, .ciclos = 3}, {}},
  {"LDS dir", {0x9E, 0x40}, {}, {{0x40, 0x80}, {0x41, 0x00}}, {.sp = 0x8000, .ccr = N, .ciclos = 4}, {}},
  {"LDS ext", {0xBE, 0x03, 0x00}, {}, {{0x300, 0x01}, {0x301, 0x00}}, {.sp = 0x0100, .ciclos = 5}, {}},
  {"LDS ind,X", {0xAE, 0x00}, {.x = 0x300}, {{0x300, 0x01}, {0x301, 0x00}}, {.sp = 0x0100, .ciclos = 5}, {}},
  {"LDS ind,Y", {0x18, 0xAE, 0x02}, {.y = 0x0300}, {{0x0302, 0x12}, {0x0303, 0x34}},
   {.sp = 0x1234, .ciclos = 6}, {}},
  {"LDX ind,Y (page 4)", {0xCD, 0xEE, 0x02}, {.y = 0x0300}, {{0x0302, 0x12}, {0x0303, 0x34}},
   {.x = 0x1234, .ciclos = 6}, {}},
  {"LDY ind,X (page 3)", {0x1A, 0xEE, 0x02}, {.x = 0x0300}, {{0x0302, 0x12}, {0x0303, 0x34}},
   {.y = 0x1234, .ciclos = 6}, {}},
  {"STAA dir clears V", {0x97, 0x10}, {.a = 0x5A, .ccr = V}, {}, {.ccr = 0, .ciclos = 3}, {{0x10, 0x5A}}},
  {"STAA ext", {0xB7, 0x10, 0x3B}, {.a = 0x00}, {{0x103B, 0x16}}, {.ccr = Z, .ciclos = 4}, {{0x103B, 0}}},
  {"STAA ind,X", {0xA7, 0x2F}, {.a = 0x4A, .x = 0x1000}, {}, {.ciclos = 4}, {{0x102F, 0x4A}}},
  {"STAA ind,Y", {0x18, 0xA7, 0x00}, {.a = 0x81, .y = 0x0300}, {}, {.ccr = N, .ciclos = 5}, {{0x300, 0x81}}},
  {"STAB dir", {0xD7, 0x40}, {.b = 0x01}, {}, {.ciclos = 3}, {{0x40, 0x01}}},
  {"STAB ext", {0xF7, 0x10, 0x3B}, {.b = 0x16}, {}, {.ciclos = 4}, {{0x103B, 0x16}}},
  {"STAB ind,X", {0xE7, 0x00}, {.b = 0x80, .x = 0x0300}, {}, {.ccr = N, .ciclos = 4}, {{0x300, 0x80}}},
  {"STAB ind,Y", {0x18, 0xE7, 0x00}, {.b = 0x80, .y = 0x0300}, {}, {.ccr = N, .ciclos = 5}, {{0x300, 0x80}}},
  {"STD dir", {0xDD, 0x40}, {.a = 0x00, .b = 0x01}, {}, {.ciclos = 4}, {{0x40, 0x00}, {0x41, 0x01}}},
  {"STD ext", {0xFD, 0x03, 0x00}, {.a = 0x00, .b = 0x00}, {{0x300, 0xFF}, {0x301, 0xFF}},
   {.ccr = Z, .ciclos = 5}, {{0x300, 0}, {0x301, 0}}},
  {"STD ind,X", {0xED, 0x02}, {.a = 0xBE, .b = 0xEF, .x = 0x0300}, {}, {.ccr = N, .ciclos = 5},
   {{0x302, 0xBE}, {0x303, 0xEF}}},
  {"STD ind,Y", {0x18, 0xED, 0x02}, {.a = 0xBE, .b = 0xEF, .y = 0x0300}, {}, {.ccr = N, .ciclos = 6},
   {{0x302, 0xBE}, {0x303, 0xEF}}},
  {"STX dir", {0xDF, 0x40}, {.x = 0x1234}, {}, {.ciclos = 4}, {{0x40, 0x12}, {0x41, 0x34}}},
  {"STX ext", {0xFF, 0x04, 0x00}, {.x = 0x8001}, {}, {.ccr = N, .ciclos = 5}, {{0x400, 0x80}, {0x401, 0x01}}},
  {"STX ind,X", {0xEF, 0x00}, {.x = 0x0300}, {}, {.ciclos = 5}, {{0x300, 0x03}, {0x301, 0x00}}},
  {"STX ind,Y (page 4)", {0xCD, 0xEF, 0x00}, {.x = 0, .y = 0x0300}, {{0x300, 0xFF}, {0x301, 0xFF}},
   {.ccr = Z, .ciclos = 6}, {{0x300, 0}, {0x301, 0}}},
  {"STY dir", {0x18, 0xDF, 0x02}, {.y = 0x1234}, {}, {.ciclos = 5}, {{0x02, 0x12}, {0x03, 0x34}}},
  {"STY ext", {0x18, 0xFF, 0x03, 0x00}, {.y = 0x1234}, {}, {.ciclos = 6}, {{0x300, 0x12}, {0x301, 0x34}}},
  {"STY ind,Y", {0x18, 0xEF, 0x00}, {.y = 0x0300}, {}, {.ciclos = 6}, {{0x300, 0x03}, {0x301, 0x00}}},
  {"STY ind,X (page 3)", {0x1A, 0xEF, 0x00}, {.x = 0x0300, .y = 0xABCD}, {}, {.ccr = N, .ciclos = 6},
   {{0x300, 0xAB}, {0x301, 0xCD}}},
  {"STS dir", {0x9F, 0x40}, {.sp = 0x01FF}, {}, {.ciclos = 4}, {{0x40, 0x01}, {0x41, 0xFF}}},
  {"STS ext", {0xBF, 0x04, 0x00}, {.sp = 0x01FF}, {}, {.ciclos = 5}, {{0x400, 0x01}, {0x401, 0xFF}}},
  {"STS ind,X", {0xAF, 0x00}, {.x = 0x0300, .sp = 0x01FF}, {}, {.ciclos = 5}, {{0x300, 0x01}, {0x301, 0xFF}}},
  {"STS ind,Y", {0x18, 0xAF, 0x00}, {.y = 0x0300, .sp = 0x01FF}, {}, {.ciclos = 6},
   {{0x300, 0x01}, {0x301, 0xFF}}},
};

TEST(Cpu, CargasYAlmacenamientos) {
  for (const caso& k : casos_carga) ejecutar_caso(k);
}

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

}  // namespace
