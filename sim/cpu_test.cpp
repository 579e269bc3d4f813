// The core instruction by instruction: each row a byte program with the registers,
// memory and E cycles it must leave.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim/cpu.h"
#include "sim/cpu_prueba.h"

namespace {

using namespace prueba_cpu;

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

const caso casos_aritmetica[] = {
  {"ADDA half carry", {0x8B, 0x08}, {.a = 0x08}, {}, {.a = 0x10, .ccr = H, .ciclos = 2}, {}},
  {"ADDA overflow", {0x8B, 0x01}, {.a = 0x7F}, {}, {.a = 0x80, .ccr = H | N | V, .ciclos = 2}, {}},
  {"ADDA carry out", {0x8B, 0x01}, {.a = 0xFF}, {}, {.a = 0x00, .ccr = H | Z | C, .ciclos = 2}, {}},
  {"ADDA clears H", {0x8B, 0x01}, {.a = 0x00, .ccr = H}, {}, {.a = 0x01, .ccr = 0, .ciclos = 2}, {}},
  {"ADDA dir", {0x9B, 0x40}, {.a = 0x01}, {{0x40, 0x02}}, {.a = 0x03, .ciclos = 3}, {}},
  {"ADDA ext", {0xBB, 0x03, 0x00}, {.a = 0x01}, {{0x300, 0x02}}, {.a = 0x03, .ciclos = 4}, {}},
  {"ADDA ind,X", {0xAB, 0x00}, {.a = 0x01, .x = 0x300}, {{0x300, 0x02}}, {.a = 0x03, .ciclos = 4}, {}},
  {"ADDB negative plus negative", {0x18, 0xEB, 0x00}, {.b = 0x80, .y = 0x300}, {{0x300, 0x80}},
   {.b = 0x00, .ccr = Z | V | C, .ciclos = 5}, {}},
  {"ADDB imm half carry", {0xCB, 0x0F}, {.b = 0x01}, {}, {.b = 0x10, .ccr = H, .ciclos = 2}, {}},
  {"ABA half carry", {0x1B}, {.a = 0x0F, .b = 0x01}, {}, {.a = 0x10, .ccr = H, .ciclos = 2}, {}},
  {"ABA carry and overflow", {0x1B}, {.a = 0x80, .b = 0x80, .ccr = H}, {},
   {.a = 0x00, .ccr = Z | V | C, .ciclos = 2}, {}},
  {"ADCA adds the carry into H", {0x89, 0x01}, {.a = 0x0E, .ccr = C}, {}, {.a = 0x10, .ccr = H, .ciclos = 2}, {}},
  {"ADCA ind,Y", {0x18, 0xA9, 0x00}, {.a = 0xFF, .y = 0x300, .ccr = C}, {{0x300, 0x00}},
   {.a = 0x00, .ccr = H | Z | C, .ciclos = 5}, {}},
  {"ADCB dir", {0xD9, 0x40}, {.b = 0x10, .ccr = C}, {{0x40, 0x20}}, {.b = 0x31, .ccr = 0, .ciclos = 3}, {}},
  {"SUBA borrow keeps H", {0x80, 0x01}, {.a = 0x00, .ccr = H}, {}, {.a = 0xFF, .ccr = H | N | C, .ciclos = 2}, {}},
  {"SUBA overflow", {0x80, 0x01}, {.a = 0x80}, {}, {.a = 0x7F, .ccr = V, .ciclos = 2}, {}},
  {"SUBA positive minus negative", {0x80, 0xFF}, {.a = 0x7F}, {}, {.a = 0x80, .ccr = N | V | C, .ciclos = 2}, {}},
  {"SUBB ind,X", {0xE0, 0x00}, {.b = 0x05, .x = 0x300}, {{0x300, 0x05}}, {.b = 0, .ccr = Z, .ciclos = 4}, {}},
  {"CMPA equal", {0x81, 0x05}, {.a = 0x05, .ccr = C | N}, {}, {.ccr = Z, .ciclos = 2}, {}},
  {"CMPA below sets C", {0x81, 0x05}, {.a = 0x03}, {}, {.ccr = N | C, .ciclos = 2}, {}},
  {"CMPA above", {0x81, 0x03}, {.a = 0x05}, {}, {.ccr = 0, .ciclos = 2}, {}},
  {"CMPA signed overflow", {0x81, 0x01}, {.a = 0x80}, {}, {.ccr = V, .ciclos = 2}, {}},
  {"CMPB ind,Y", {0x18, 0xE1, 0x00}, {.b = 0x10, .y = 0x300}, {{0x300, 0x20}}, {.ccr = N | C, .ciclos = 5}, {}},
  {"SBCA with borrow", {0x82, 0x0F}, {.a = 0x10, .ccr = C}, {}, {.a = 0x00, .ccr = Z, .ciclos = 2}, {}},
  {"SBCA borrow ripples", {0x82, 0x00}, {.a = 0x00, .ccr = C}, {}, {.a = 0xFF, .ccr = N | C, .ciclos = 2}, {}},
  {"SBCB ext", {0xF2, 0x03, 0x00}, {.b = 0x10}, {{0x300, 0x01}}, {.b = 0x0F, .ciclos = 4}, {}},
  {"SBA", {0x10}, {.a = 0x05, .b = 0x07}, {}, {.a = 0xFE, .ccr = N | C, .ciclos = 2}, {}},
  {"CBA", {0x11}, {.a = 0x07, .b = 0x07}, {}, {.ccr = Z, .ciclos = 2}, {}},
  {"ANDA keeps C, clears V", {0x84, 0x0F}, {.a = 0xF3, .ccr = V | C}, {}, {.a = 0x03, .ccr = C, .ciclos = 2}, {}},
  {"ANDB ind,Y", {0x18, 0xE4, 0x00}, {.b = 0xF0, .y = 0x300}, {{0x300, 0x0F}}, {.b = 0, .ccr = Z, .ciclos = 5}, {}},
  {"BITA leaves A", {0x85, 0x80}, {.a = 0x81}, {}, {.ccr = N, .ciclos = 2}, {}},
  {"BITB dir", {0xD5, 0x40}, {.b = 0x01}, {{0x40, 0x02}}, {.ccr = Z, .ciclos = 3}, {}},
  {"EORA", {0x88, 0xFF}, {.a = 0xFF, .ccr = V}, {}, {.a = 0x00, .ccr = Z, .ciclos = 2}, {}},
  {"EORB ind,X", {0xE8, 0x00}, {.b = 0x0F, .x = 0x300}, {{0x300, 0xF0}}, {.b = 0xFF, .ccr = N, .ciclos = 4}, {}},
  {"ORAA", {0x8A, 0x80}, {.a = 0x01}, {}, {.a = 0x81, .ccr = N, .ciclos = 2}, {}},
  {"ORAB ext", {0xFA, 0x03, 0x00}, {.b = 0x01}, {{0x300, 0x02}}, {.b = 0x03, .ciclos = 4}, {}},
  {"ADDD carry", {0xC3, 0x00, 0x01}, {.a = 0xFF, .b = 0xFF}, {}, {.a = 0, .b = 0, .ccr = Z | C, .ciclos = 4}, {}},
  {"ADDD overflow, no H", {0xC3, 0x00, 0x01}, {.a = 0x7F, .b = 0xFF}, {},
   {.a = 0x80, .b = 0x00, .ccr = N | V, .ciclos = 4}, {}},
  {"ADDD dir", {0xD3, 0x40}, {.a = 0x01, .b = 0x80}, {{0x40, 0x00}, {0x41, 0x80}},
   {.a = 0x02, .b = 0x00, .ciclos = 5}, {}},
  {"ADDD ext", {0xF3, 0x03, 0x00}, {.a = 0x00, .b = 0x01}, {{0x300, 0x10}, {0x301, 0x00}},
   {.a = 0x10, .b = 0x01, .ciclos = 6}, {}},
  {"ADDD ind,X", {0xE3, 0x00}, {.a = 0x00, .b = 0x01, .x = 0x300}, {{0x300, 0x10}, {0x301, 0x00}},
   {.a = 0x10, .b = 0x01, .ciclos = 6}, {}},
  {"ADDD ind,Y", {0x18, 0xE3, 0x00}, {.a = 0x00, .b = 0x01, .y = 0x300}, {{0x300, 0x10}, {0x301, 0x00}},
   {.a = 0x10, .b = 0x01, .ciclos = 7}, {}},
  {"SUBD borrow", {0x83, 0x00, 0x01}, {.a = 0, .b = 0}, {}, {.a = 0xFF, .b = 0xFF, .ccr = N | C, .ciclos = 4}, {}},
  {"SUBD overflow", {0x83, 0x00, 0x01}, {.a = 0x80, .b = 0x00}, {}, {.a = 0x7F, .b = 0xFF, .ccr = V, .ciclos = 4}, {}},
  {"SUBD dir", {0x93, 0x40}, {.a = 0x01, .b = 0x00}, {{0x40, 0x00}, {0x41, 0x01}}, {.a = 0x00, .b = 0xFF, .ciclos = 5}, {}},
  {"SUBD ext", {0xB3, 0x03, 0x00}, {.a = 0x12, .b = 0x34}, {{0x300, 0x12}, {0x301, 0x34}},
   {.a = 0, .b = 0, .ccr = Z, .ciclos = 6}, {}},
  {"SUBD ind,X", {0xA3, 0x00}, {.a = 0x00, .b = 0x10, .x = 0x300}, {{0x300, 0x00}, {0x301, 0x01}},
   {.b = 0x0F, .ciclos = 6}, {}},
  {"SUBD ind,Y", {0x18, 0xA3, 0x00}, {.a = 0x00, .b = 0x10, .y = 0x300}, {{0x300, 0x00}, {0x301, 0x01}},
   {.b = 0x0F, .ciclos = 7}, {}},
  {"CPD imm equal", {0x1A, 0x83, 0x12, 0x34}, {.a = 0x12, .b = 0x34}, {}, {.ccr = Z, .ciclos = 5}, {}},
  {"CPD dir", {0x1A, 0x93, 0x40}, {}, {{0x40, 0x00}, {0x41, 0x01}}, {.ccr = N | C, .ciclos = 6}, {}},
  {"CPD ind,X", {0x1A, 0xA3, 0x00}, {.a = 0x80, .x = 0x300}, {{0x300, 0x00}, {0x301, 0x01}}, {.ccr = V, .ciclos = 7}, {}},
  {"CPD ext", {0x1A, 0xB3, 0x03, 0x00}, {.a = 0x20}, {{0x300, 0x10}}, {.ccr = 0, .ciclos = 7}, {}},
  {"CPD ind,Y (page 4)", {0xCD, 0xA3, 0x00}, {.a = 0x10, .y = 0x300}, {{0x300, 0x20}, {0x301, 0x00}},
   {.ccr = N | C, .ciclos = 7}, {}},
  {"CPX imm", {0x8C, 0x10, 0x00}, {.x = 0x1000}, {}, {.ccr = Z, .ciclos = 4}, {}},
  {"CPX dir", {0x9C, 0x40}, {.x = 0x0001}, {{0x40, 0x00}, {0x41, 0x02}}, {.ccr = N | C, .ciclos = 5}, {}},
  {"CPX ext", {0xBC, 0x03, 0x00}, {.x = 0x0003}, {{0x300, 0x00}, {0x301, 0x02}}, {.ccr = 0, .ciclos = 6}, {}},
  {"CPX ind,X", {0xAC, 0x00}, {.x = 0x0300}, {{0x300, 0x03}, {0x301, 0x00}}, {.ccr = Z, .ciclos = 6}, {}},
  {"CPX ind,Y (page 4)", {0xCD, 0xAC, 0x00}, {.x = 0x8000, .y = 0x300}, {{0x300, 0x00}, {0x301, 0x01}},
   {.ccr = V, .ciclos = 7}, {}},
  {"CPY imm", {0x18, 0x8C, 0x00, 0x00}, {.y = 0}, {}, {.ccr = Z, .ciclos = 5}, {}},
  {"CPY dir", {0x18, 0x9C, 0x40}, {.y = 0x0001}, {{0x40, 0x00}, {0x41, 0x02}}, {.ccr = N | C, .ciclos = 6}, {}},
  {"CPY ext", {0x18, 0xBC, 0x03, 0x00}, {.y = 0x0300}, {{0x300, 0x03}, {0x301, 0x00}}, {.ccr = Z, .ciclos = 7}, {}},
  {"CPY ind,Y", {0x18, 0xAC, 0x00}, {.y = 0x0300}, {{0x300, 0x03}, {0x301, 0x00}}, {.ccr = Z, .ciclos = 7}, {}},
  {"CPY ind,X (page 3)", {0x1A, 0xAC, 0x00}, {.x = 0x300, .y = 0x2000}, {{0x300, 0x20}, {0x301, 0x00}},
   {.ccr = Z, .ciclos = 7}, {}},
  {"MUL", {0x3D}, {.a = 0x10, .b = 0x10, .ccr = C}, {}, {.a = 0x01, .b = 0x00, .ccr = 0, .ciclos = 10}, {}},
  {"MUL sets C from bit 7 of B", {0x3D}, {.a = 0x0C, .b = 0x0C}, {}, {.a = 0x00, .b = 0x90, .ccr = C, .ciclos = 10}, {}},
  {"MUL leaves Z", {0x3D}, {.a = 0xFF, .b = 0xFF, .ccr = Z | C}, {}, {.a = 0xFE, .b = 0x01, .ccr = Z, .ciclos = 10}, {}},
  {"IDIV", {0x02}, {.a = 0x00, .b = 100, .x = 7, .ccr = V | C | Z}, {}, {.a = 0, .b = 2, .x = 14, .ccr = 0, .ciclos = 41}, {}},
  {"IDIV quotient 0", {0x02}, {.a = 0x00, .b = 5, .x = 10}, {}, {.x = 0, .ccr = Z, .ciclos = 41}, {}},
  {"IDIV large", {0x02}, {.a = 0xFF, .b = 0xFF, .x = 0x0100}, {}, {.a = 0, .b = 0xFF, .x = 0x00FF, .ccr = 0, .ciclos = 41}, {}},
  {"IDIV by zero", {0x02}, {.a = 0x12, .b = 0x34, .x = 0, .ccr = Z | V}, {}, {.x = 0xFFFF, .ccr = C, .ciclos = 41}, {}},
  {"FDIV one half", {0x03}, {.a = 0, .b = 1, .x = 2}, {}, {.a = 0, .b = 0, .x = 0x8000, .ccr = 0, .ciclos = 41}, {}},
  {"FDIV one third", {0x03}, {.a = 0, .b = 1, .x = 3}, {}, {.a = 0, .b = 1, .x = 0x5555, .ccr = 0, .ciclos = 41}, {}},
  {"FDIV zero", {0x03}, {.a = 0, .b = 0, .x = 5}, {}, {.x = 0, .ccr = Z, .ciclos = 41}, {}},
  {"FDIV overflow when X <= D", {0x03}, {.a = 0, .b = 2, .x = 2}, {}, {.x = 0xFFFF, .ccr = V, .ciclos = 41}, {}},
  {"FDIV by zero", {0x03}, {.a = 0, .b = 1, .x = 0}, {}, {.x = 0xFFFF, .ccr = V | C, .ciclos = 41}, {}},
  {"DAA low digit", {0x86, 0x09, 0x8B, 0x01, 0x19}, {}, {}, {.a = 0x10, .ccr = 0, .ciclos = 6}, {}, 3},
  {"DAA 99+1 carries", {0x86, 0x99, 0x8B, 0x01, 0x19}, {}, {}, {.a = 0x00, .ccr = Z | C, .ciclos = 6}, {}, 3},
  {"DAA after half carry", {0x86, 0x08, 0x8B, 0x08, 0x19}, {}, {}, {.a = 0x16, .ccr = H, .ciclos = 6}, {}, 3},
  {"DAA after carry", {0x86, 0x90, 0x8B, 0x90, 0x19}, {}, {}, {.a = 0x80, .ccr = N | V | C, .ciclos = 6}, {}, 3},
  {"DAA both digits", {0x86, 0x38, 0x8B, 0x45, 0x19}, {}, {}, {.a = 0x83, .ccr = N, .ciclos = 6}, {}, 3},
  {"DAA no change", {0x86, 0x12, 0x8B, 0x34, 0x19}, {}, {}, {.a = 0x46, .ccr = 0, .ciclos = 6}, {}, 3},
};

TEST(Cpu, Aritmetica) {
  for (const caso& k : casos_aritmetica) ejecutar_caso(k);
}

const caso casos_unarias[] = {
  {"LSRA to zero", {0x44}, {.a = 0x01}, {}, {.a = 0x00, .ccr = Z | V | C, .ciclos = 2}, {}},
  {"LSRB", {0x54}, {.b = 0x80, .ccr = N}, {}, {.b = 0x40, .ccr = 0, .ciclos = 2}, {}},
  {"ASLA sets V", {0x48}, {.a = 0x40}, {}, {.a = 0x80, .ccr = N | V, .ciclos = 2}, {}},
  {"ASLA with carry out", {0x48}, {.a = 0xC0}, {}, {.a = 0x80, .ccr = N | C, .ciclos = 2}, {}},
  {"ASLB", {0x58}, {.b = 0x80}, {}, {.b = 0x00, .ccr = Z | V | C, .ciclos = 2}, {}},
  {"ASRA keeps the sign", {0x47}, {.a = 0x81}, {}, {.a = 0xC0, .ccr = N | C, .ciclos = 2}, {}},
  {"ASRB", {0x57}, {.b = 0x02, .ccr = C}, {}, {.b = 0x01, .ccr = 0, .ciclos = 2}, {}},
  {"RORA takes C in", {0x46}, {.a = 0x02, .ccr = C}, {}, {.a = 0x81, .ccr = N | V, .ciclos = 2}, {}},
  {"RORB", {0x56}, {.b = 0x01}, {}, {.b = 0x00, .ccr = Z | V | C, .ciclos = 2}, {}},
  {"ROLA", {0x49}, {.a = 0x80}, {}, {.a = 0x00, .ccr = Z | V | C, .ciclos = 2}, {}},
  {"ROLB takes C in", {0x59}, {.b = 0x40, .ccr = C}, {}, {.b = 0x81, .ccr = N | V, .ciclos = 2}, {}},
  {"NEGA of $80", {0x40}, {.a = 0x80}, {}, {.a = 0x80, .ccr = N | V | C, .ciclos = 2}, {}},
  {"NEGA of 0", {0x40}, {.a = 0x00, .ccr = C | V}, {}, {.a = 0x00, .ccr = Z, .ciclos = 2}, {}},
  {"NEGB of 1", {0x50}, {.b = 0x01}, {}, {.b = 0xFF, .ccr = N | C, .ciclos = 2}, {}},
  {"COMA", {0x43}, {.a = 0x0F, .ccr = V}, {}, {.a = 0xF0, .ccr = N | C, .ciclos = 2}, {}},
  {"COMB", {0x53}, {.b = 0xFF}, {}, {.b = 0x00, .ccr = Z | C, .ciclos = 2}, {}},
  {"DECA overflow keeps C", {0x4A}, {.a = 0x80, .ccr = C}, {}, {.a = 0x7F, .ccr = V | C, .ciclos = 2}, {}},
  {"DECB to zero", {0x5A}, {.b = 0x01}, {}, {.b = 0x00, .ccr = Z, .ciclos = 2}, {}},
  {"INCA overflow", {0x4C}, {.a = 0x7F}, {}, {.a = 0x80, .ccr = N | V, .ciclos = 2}, {}},
  {"INCB wraps without V or C", {0x5C}, {.b = 0xFF}, {}, {.b = 0x00, .ccr = Z, .ciclos = 2}, {}},
  {"TSTA", {0x4D}, {.a = 0x00, .ccr = V | C | N}, {}, {.ccr = Z, .ciclos = 2}, {}},
  {"TSTB negative", {0x5D}, {.b = 0x80, .ccr = C}, {}, {.ccr = N, .ciclos = 2}, {}},
  {"CLRA", {0x4F}, {.a = 0x55, .ccr = N | V | C | H}, {}, {.a = 0, .ccr = H | Z, .ciclos = 2}, {}},
  {"CLRB", {0x5F}, {.b = 0x55, .ccr = N | V | C}, {}, {.b = 0, .ccr = Z, .ciclos = 2}, {}},
  {"LSRD", {0x04}, {.a = 0x00, .b = 0x01}, {}, {.a = 0, .b = 0, .ccr = Z | V | C, .ciclos = 3}, {}},
  {"LSRD across bytes", {0x04}, {.a = 0x81, .b = 0x00, .ccr = N}, {}, {.a = 0x40, .b = 0x80, .ccr = 0, .ciclos = 3}, {}},
  {"ASLD carry out", {0x05}, {.a = 0x80, .b = 0x00}, {}, {.a = 0, .b = 0, .ccr = Z | V | C, .ciclos = 3}, {}},
  {"ASLD into the sign", {0x05}, {.a = 0x40, .b = 0x80}, {}, {.a = 0x81, .b = 0x00, .ccr = N | V, .ciclos = 3}, {}},
  {"NEG ind,X", {0x60, 0x00}, {.x = 0x300}, {{0x300, 0x01}}, {.ccr = N | C, .ciclos = 6}, {{0x300, 0xFF}}},
  {"NEG ext", {0x70, 0x03, 0x00}, {}, {{0x300, 0x80}}, {.ccr = N | V | C, .ciclos = 6}, {{0x300, 0x80}}},
  {"NEG ind,Y", {0x18, 0x60, 0x00}, {.y = 0x300}, {{0x300, 0x01}}, {.ccr = N | C, .ciclos = 7}, {{0x300, 0xFF}}},
  {"COM ind,X", {0x63, 0x00}, {.x = 0x300}, {{0x300, 0xF0}}, {.ccr = C, .ciclos = 6}, {{0x300, 0x0F}}},
  {"COM ext", {0x73, 0x03, 0x00}, {}, {}, {.ccr = N | C, .ciclos = 6}, {{0x300, 0xFF}}},
  {"COM ind,Y", {0x18, 0x63, 0x00}, {.y = 0x300}, {{0x300, 0xFF}}, {.ccr = Z | C, .ciclos = 7}, {{0x300, 0x00}}},
  {"LSR ind,X", {0x64, 0x00}, {.x = 0x300}, {{0x300, 0x01}}, {.ccr = Z | V | C, .ciclos = 6}, {{0x300, 0x00}}},
  {"LSR ext", {0x74, 0x03, 0x00}, {}, {{0x300, 0x02}}, {.ccr = 0, .ciclos = 6}, {{0x300, 0x01}}},
  {"LSR ind,Y", {0x18, 0x64, 0x00}, {.y = 0x300}, {{0x300, 0x03}}, {.ccr = V | C, .ciclos = 7}, {{0x300, 0x01}}},
  {"ROR ind,X", {0x66, 0x00}, {.x = 0x300, .ccr = C}, {{0x300, 0x00}}, {.ccr = N | V, .ciclos = 6}, {{0x300, 0x80}}},
  {"ROR ext", {0x76, 0x03, 0x00}, {}, {{0x300, 0x01}}, {.ccr = Z | V | C, .ciclos = 6}, {{0x300, 0x00}}},
  {"ROR ind,Y", {0x18, 0x66, 0x00}, {.y = 0x300}, {{0x300, 0x02}}, {.ccr = 0, .ciclos = 7}, {{0x300, 0x01}}},
  {"ASR ind,X", {0x67, 0x00}, {.x = 0x300}, {{0x300, 0x80}}, {.ccr = N | V, .ciclos = 6}, {{0x300, 0xC0}}},
  {"ASR ext", {0x77, 0x03, 0x00}, {}, {{0x300, 0x81}}, {.ccr = N | C, .ciclos = 6}, {{0x300, 0xC0}}},
  {"ASR ind,Y", {0x18, 0x67, 0x00}, {.y = 0x300}, {{0x300, 0x01}}, {.ccr = Z | V | C, .ciclos = 7}, {{0x300, 0x00}}},
  {"ASL ind,X", {0x68, 0x00}, {.x = 0x300}, {{0x300, 0x40}}, {.ccr = N | V, .ciclos = 6}, {{0x300, 0x80}}},
  {"ASL ext", {0x78, 0x03, 0x00}, {}, {{0x300, 0x81}}, {.ccr = V | C, .ciclos = 6}, {{0x300, 0x02}}},
  {"ASL ind,Y", {0x18, 0x68, 0x00}, {.y = 0x300}, {{0x300, 0x80}}, {.ccr = Z | V | C, .ciclos = 7}, {{0x300, 0x00}}},
  {"ROL ind,X", {0x69, 0x01}, {.x = 0x300, .ccr = C}, {{0x301, 0x81}}, {.ccr = V | C, .ciclos = 6}, {{0x301, 0x03}}},
  {"ROL ext", {0x79, 0x03, 0x00}, {}, {{0x300, 0x40}}, {.ccr = N | V, .ciclos = 6}, {{0x300, 0x80}}},
  {"ROL ind,Y", {0x18, 0x69, 0x00}, {.y = 0x300}, {{0x300, 0x80}}, {.ccr = Z | V | C, .ciclos = 7}, {{0x300, 0x00}}},
  {"DEC ind,X", {0x6A, 0x00}, {.x = 0x300}, {{0x300, 0x00}}, {.ccr = N, .ciclos = 6}, {{0x300, 0xFF}}},
  {"DEC ext", {0x7A, 0x03, 0x00}, {}, {{0x300, 0x80}}, {.ccr = V, .ciclos = 6}, {{0x300, 0x7F}}},
  {"DEC ind,Y", {0x18, 0x6A, 0x00}, {.y = 0x300}, {{0x300, 0x01}}, {.ccr = Z, .ciclos = 7}, {{0x300, 0x00}}},
  {"INC ind,X", {0x6C, 0x00}, {.x = 0x300}, {{0x300, 0x7F}}, {.ccr = N | V, .ciclos = 6}, {{0x300, 0x80}}},
  {"INC ext", {0x7C, 0x00, 0x06}, {.ccr = C}, {{0x06, 0xFF}}, {.ccr = Z | C, .ciclos = 6}, {{0x06, 0x00}}},
  {"INC ind,Y", {0x18, 0x6C, 0x00}, {.y = 0x300}, {}, {.ccr = 0, .ciclos = 7}, {{0x300, 0x01}}},
  {"TST ind,X leaves memory", {0x6D, 0x00}, {.x = 0x300, .ccr = V | C}, {{0x300, 0x80}}, {.ccr = N, .ciclos = 6}, {}},
  {"TST ext", {0x7D, 0x03, 0x00}, {}, {}, {.ccr = Z, .ciclos = 6}, {}},
  {"TST ind,Y", {0x18, 0x6D, 0x00}, {.y = 0x300}, {{0x300, 0x01}}, {.ccr = 0, .ciclos = 7}, {}},
  {"CLR ind,X", {0x6F, 0x00}, {.x = 0x300}, {{0x300, 0x55}}, {.ccr = Z, .ciclos = 6}, {{0x300, 0x00}}},
  {"CLR ext", {0x7F, 0x10, 0x3B}, {.ccr = N | V | C}, {{0x103B, 0x16}}, {.ccr = Z, .ciclos = 6}, {{0x103B, 0}}},
  {"CLR ind,Y", {0x18, 0x6F, 0x00}, {.y = 0x300}, {{0x300, 0x55}}, {.ccr = Z, .ciclos = 7}, {{0x300, 0x00}}},
};

TEST(Cpu, OperacionesDeUnOperando) {
  for (const caso& k : casos_unarias) ejecutar_caso(k);
}

const caso casos_registros[] = {
  {"ABX adds B unsigned and wraps", {0x3A}, {.b = 0x02, .x = 0xFFFF, .ccr = Z}, {}, {.x = 0x0001, .ciclos = 3}, {}},
  {"ABY", {0x18, 0x3A}, {.b = 0xFF, .y = 0x0010}, {}, {.y = 0x010F, .ciclos = 4}, {}},
  {"INX to zero", {0x08}, {.x = 0xFFFF, .ccr = N}, {}, {.x = 0, .ccr = N | Z, .ciclos = 3}, {}},
  {"DEX clears Z", {0x09}, {.x = 0x0002, .ccr = Z}, {}, {.x = 0x0001, .ccr = 0, .ciclos = 3}, {}},
  {"INY", {0x18, 0x08}, {.y = 0}, {}, {.y = 1, .ciclos = 4}, {}},
  {"DEY to zero", {0x18, 0x09}, {.y = 1}, {}, {.y = 0, .ccr = Z, .ciclos = 4}, {}},
  {"INS", {0x31}, {.sp = 0x00FF, .ccr = Z}, {}, {.sp = 0x0100, .ciclos = 3}, {}},
  {"DES", {0x34}, {.sp = 0x0000}, {}, {.sp = 0xFFFF, .ciclos = 3}, {}},
  {"XGDX", {0x8F}, {.a = 0x12, .b = 0x34, .x = 0x5678}, {}, {.a = 0x56, .b = 0x78, .x = 0x1234, .ciclos = 3}, {}},
  {"XGDY", {0x18, 0x8F}, {.a = 0x12, .b = 0x34, .y = 0x5678}, {}, {.a = 0x56, .b = 0x78, .y = 0x1234, .ciclos = 4}, {}},
  {"TSX", {0x30}, {.sp = 0x01FF}, {}, {.x = 0x0200, .ciclos = 3}, {}},
  {"TXS", {0x35}, {.x = 0x0300}, {}, {.sp = 0x02FF, .ciclos = 3}, {}},
  {"TSY", {0x18, 0x30}, {.sp = 0x00FF}, {}, {.y = 0x0100, .ciclos = 4}, {}},
  {"TYS", {0x18, 0x35}, {.y = 0x0000}, {}, {.sp = 0xFFFF, .ciclos = 4}, {}},
  {"TAB", {0x16}, {.a = 0x80, .ccr = V}, {}, {.b = 0x80, .ccr = N, .ciclos = 2}, {}},
  {"TBA", {0x17}, {.a = 0x55, .b = 0x00}, {}, {.a = 0x00, .ccr = Z, .ciclos = 2}, {}},
  {"TAP cannot set X", {0x06}, {.a = 0xFF, .ccr = 0}, {}, {.ccr = 0xBF, .ciclos = 2}, {}},
  {"TAP clears X", {0x06}, {.a = 0x00, .ccr = X | I}, {}, {.ccr = 0, .ciclos = 2}, {}},
  {"TAP keeps X when A has it", {0x06}, {.a = 0x40, .ccr = X}, {}, {.ccr = X, .ciclos = 2}, {}},
  {"TPA", {0x07}, {.a = 0x00, .ccr = 0xD5}, {}, {.a = 0xD5, .ciclos = 2}, {}},
  {"NOP", {0x01}, {.ccr = 0xFF}, {}, {.ciclos = 2}, {}},
  {"CLC", {0x0C}, {.ccr = 0xFF}, {}, {.ccr = 0xFE, .ciclos = 2}, {}},
  {"SEC", {0x0D}, {}, {}, {.ccr = C, .ciclos = 2}, {}},
  {"CLV", {0x0A}, {.ccr = 0xFF}, {}, {.ccr = 0xFD, .ciclos = 2}, {}},
  {"SEV", {0x0B}, {}, {}, {.ccr = V, .ciclos = 2}, {}},
  {"CLI", {0x0E}, {.ccr = 0xFF}, {}, {.ccr = 0xEF, .ciclos = 2}, {}},
  {"SEI", {0x0F}, {}, {}, {.ccr = I, .ciclos = 2}, {}},
  {"PSHA", {0x36}, {.a = 0x5A}, {}, {.sp = 0x01FE, .ciclos = 3}, {{0x01FF, 0x5A}}},
  {"PSHB", {0x37}, {.b = 0xA5}, {}, {.sp = 0x01FE, .ciclos = 3}, {{0x01FF, 0xA5}}},
  {"PULA leaves flags", {0x32}, {.sp = 0x01FE, .ccr = Z}, {{0x01FF, 0xA5}}, {.a = 0xA5, .sp = 0x01FF, .ciclos = 4}, {}},
  {"PULB", {0x33}, {.sp = 0x01FE}, {{0x01FF, 0x00}}, {.b = 0x00, .sp = 0x01FF, .ciclos = 4}, {}},
  {"PSHX low byte first", {0x3C}, {.x = 0x1234}, {}, {.sp = 0x01FD, .ciclos = 4}, {{0x01FF, 0x34}, {0x01FE, 0x12}}},
  {"PSHY", {0x18, 0x3C}, {.y = 0xABCD}, {}, {.sp = 0x01FD, .ciclos = 5}, {{0x01FF, 0xCD}, {0x01FE, 0xAB}}},
  {"PULX", {0x38}, {.sp = 0x01FD}, {{0x01FE, 0x12}, {0x01FF, 0x34}}, {.x = 0x1234, .sp = 0x01FF, .ciclos = 5}, {}},
  {"PULY", {0x18, 0x38}, {.sp = 0x01FD}, {{0x01FE, 0x12}, {0x01FF, 0x34}}, {.y = 0x1234, .sp = 0x01FF, .ciclos = 6}, {}},
  {"PSHA wraps below $0000", {0x36}, {.a = 0x77, .sp = 0x0000}, {}, {.sp = 0xFFFF, .ciclos = 3}, {{0x0000, 0x77}}},
};

TEST(Cpu, RegistrosYPila) {
  for (const caso& k : casos_registros) ejecutar_caso(k);
}

const caso casos_saltos[] = {
  {"BRA forward", {0x20, 0x05}, {}, {}, {.pc = 0xC007, .ciclos = 3}, {}},
  {"BRA to itself", {0x20, 0xFE}, {}, {}, {.pc = 0xC000, .ciclos = 3}, {}},
  {"BRA furthest forward", {0x20, 0x7F}, {}, {}, {.pc = 0xC081, .ciclos = 3}, {}},
  {"BRA furthest back", {0x20, 0x80}, {}, {}, {.pc = 0xBF82, .ciclos = 3}, {}},
  {"BSR", {0x8D, 0x10}, {}, {}, {.sp = 0x01FD, .pc = 0xC012, .ciclos = 6}, {{0x01FF, 0x02}, {0x01FE, 0xC0}}},
  {"BSR back", {0x8D, 0xEE}, {}, {}, {.sp = 0x01FD, .pc = 0xBFF0, .ciclos = 6}, {{0x01FF, 0x02}, {0x01FE, 0xC0}}},
  {"JSR dir", {0x9D, 0x40}, {}, {}, {.sp = 0x01FD, .pc = 0x0040, .ciclos = 5}, {{0x01FF, 0x02}, {0x01FE, 0xC0}}},
  {"JSR ext", {0xBD, 0x12, 0x34}, {}, {}, {.sp = 0x01FD, .pc = 0x1234, .ciclos = 6}, {{0x01FF, 0x03}, {0x01FE, 0xC0}}},
  {"JSR ind,X", {0xAD, 0x10}, {.x = 0x1000}, {}, {.sp = 0x01FD, .pc = 0x1010, .ciclos = 6},
   {{0x01FF, 0x02}, {0x01FE, 0xC0}}},
  {"JSR ind,Y", {0x18, 0xAD, 0x10}, {.y = 0x2000}, {}, {.sp = 0x01FD, .pc = 0x2010, .ciclos = 7},
   {{0x01FF, 0x03}, {0x01FE, 0xC0}}},
  {"RTS", {0x39}, {.sp = 0x01FD}, {{0x01FE, 0xC0}, {0x01FF, 0x10}}, {.sp = 0x01FF, .pc = 0xC010, .ciclos = 5}, {}},
  {"JMP ext", {0x7E, 0x00, 0x12}, {}, {}, {.pc = 0x0012, .ciclos = 3}, {}},
  {"JMP ind,X", {0x6E, 0x10}, {.x = 0x1000}, {}, {.pc = 0x1010, .ciclos = 3}, {}},
  {"JMP ind,Y", {0x18, 0x6E, 0x00}, {.y = 0x0012}, {}, {.pc = 0x0012, .ciclos = 4}, {}},
  {"BSET dir", {0x14, 0x40, 0x81}, {}, {{0x40, 0x10}}, {.ccr = N, .ciclos = 6}, {{0x40, 0x91}}},
  {"BSET ind,X", {0x1C, 0x01, 0x0F}, {.x = 0x300, .ccr = V}, {{0x301, 0x10}}, {.ccr = 0, .ciclos = 7}, {{0x301, 0x1F}}},
  {"BSET ind,Y", {0x18, 0x1C, 0x00, 0x01}, {.y = 0x300, .ccr = V | Z}, {}, {.ccr = 0, .ciclos = 8}, {{0x300, 0x01}}},
  {"BCLR dir to zero", {0x15, 0x40, 0xFF}, {.ccr = C}, {{0x40, 0x81}}, {.ccr = Z | C, .ciclos = 6}, {{0x40, 0x00}}},
  {"BCLR ind,X", {0x1D, 0x02, 0x0F}, {.x = 0x0040}, {{0x42, 0xFF}}, {.ccr = N, .ciclos = 7}, {{0x42, 0xF0}}},
  {"BCLR ind,Y", {0x18, 0x1D, 0x00, 0x80}, {.y = 0x300}, {{0x300, 0x81}}, {.ccr = 0, .ciclos = 8}, {{0x300, 0x01}}},
  {"BRSET dir taken", {0x12, 0x40, 0x81, 0x10}, {.ccr = N | Z | V | C}, {{0x40, 0x81}}, {.pc = 0xC014, .ciclos = 6}, {}},
  {"BRSET dir needs every mask bit", {0x12, 0x40, 0x81, 0x10}, {}, {{0x40, 0x80}}, {.pc = 0xC004, .ciclos = 6}, {}},
  {"BRSET mask 0 always branches", {0x12, 0x40, 0x00, 0x10}, {}, {}, {.pc = 0xC014, .ciclos = 6}, {}},
  {"BRSET ind,X not taken", {0x1E, 0x00, 0x03, 0x02}, {.x = 0x300}, {{0x300, 0x05}}, {.pc = 0xC004, .ciclos = 7}, {}},
  {"BRSET ind,X taken", {0x1E, 0x2E, 0x40, 0xFC}, {.x = 0x1000}, {{0x102E, 0xC0}}, {.pc = 0xC000, .ciclos = 7}, {}},
  {"BRSET ind,Y taken", {0x18, 0x1E, 0x00, 0x03, 0x02}, {.y = 0x300}, {{0x300, 0x07}}, {.pc = 0xC007, .ciclos = 8}, {}},
  {"BRCLR dir taken back", {0x13, 0x40, 0x01, 0xF0}, {}, {{0x40, 0xFE}}, {.pc = 0xBFF4, .ciclos = 6}, {}},
  {"BRCLR ind,X taken", {0x1F, 0x00, 0x40, 0xFC}, {.x = 0x300}, {{0x300, 0xBF}}, {.pc = 0xC000, .ciclos = 7}, {}},
  {"BRCLR ind,X not taken", {0x1F, 0x00, 0x41, 0xFC}, {.x = 0x300}, {{0x300, 0x01}}, {.pc = 0xC004, .ciclos = 7}, {}},
  {"BRCLR ind,Y not taken", {0x18, 0x1F, 0x00, 0x40, 0x05}, {.y = 0x300}, {{0x300, 0x40}},
   {.pc = 0xC005, .ciclos = 8}, {}},
  {"BRCLR ind,Y taken", {0x18, 0x1F, 0x00, 0x40, 0x05}, {.y = 0x300}, {{0x300, 0xBF}}, {.pc = 0xC00A, .ciclos = 8}, {}},
};

TEST(Cpu, SaltosYBits) {
  for (const caso& k : casos_saltos) ejecutar_caso(k);
}

// Each conditional branch against flag settings on both sides of its condition.
TEST(Cpu, CondicionesDeSalto) {
  struct fila {
    std::uint8_t codigo;
    std::uint8_t ccr;
    bool salta;
  };
  const fila filas[] = {
    {0x21, 0x00, false}, {0x21, 0xFF, false},                     // BRN
    {0x22, 0x00, true},  {0x22, C, false}, {0x22, Z, false},      // BHI
    {0x23, 0x00, false}, {0x23, C, true},  {0x23, Z, true},       // BLS
    {0x24, 0x00, true},  {0x24, C, false},                        // BCC
    {0x25, C, true},     {0x25, 0xFE, false},                     // BCS
    {0x26, 0x00, true},  {0x26, Z, false},                        // BNE
    {0x27, Z, true},     {0x27, 0xFB, false},                     // BEQ
    {0x28, 0x00, true},  {0x28, V, false},                        // BVC
    {0x29, V, true},     {0x29, 0xFD, false},                     // BVS
    {0x2A, 0x00, true},  {0x2A, N, false},                        // BPL
    {0x2B, N, true},     {0x2B, 0xF7, false},                     // BMI
    {0x2C, 0x00, true},  {0x2C, N | V, true}, {0x2C, N, false}, {0x2C, V, false},  // BGE
    {0x2D, 0x00, false}, {0x2D, N | V, false}, {0x2D, N, true}, {0x2D, V, true},   // BLT
    {0x2E, 0x00, true},  {0x2E, N | V, true}, {0x2E, Z, false}, {0x2E, N, false},  // BGT
    {0x2E, V | Z | N, false},
    {0x2F, 0x00, false}, {0x2F, Z, true},  {0x2F, N, true}, {0x2F, V, true},       // BLE
    {0x2F, N | V, false},
  };
  for (const fila& f : filas) {
    char nombre[32];
    std::snprintf(nombre, sizeof nombre, "%02X with CCR %02X", f.codigo, f.ccr);
    caso k{nombre, {f.codigo, 0x10}, {.ccr = f.ccr}, {}, {.pc = f.salta ? 0xC012 : 0xC002, .ciclos = 3}, {}};
    ejecutar_caso(k);
  }
}

// The E cycle of each operand access, from 0 at the first opcode byte, as the manual's
// cycle-by-cycle tables give it: what a register in the block sees of the instruction.
// Operands lie at $1000 (the register block's place); X and Y point there.
struct acceso {
  int fase;
  char tipo;  // 'R' or 'W'
  bool operator==(const acceso&) const = default;
};

struct bus_anotado {
  memoria_plana mem;
  cpu6811* c = nullptr;
  std::vector<acceso> vistos;  // accesses to $1000-$10FF
};

std::uint8_t leer_anotado(void* ctx, std::uint16_t dir) {
  auto* b = static_cast<bus_anotado*>(ctx);
  if (dir >> 8 == 0x10) b->vistos.push_back({b->c->fase, 'R'});
  return b->mem.m[dir];
}
void escribir_anotado(void* ctx, std::uint16_t dir, std::uint8_t v) {
  auto* b = static_cast<bus_anotado*>(ctx);
  if (dir >> 8 == 0x10) b->vistos.push_back({b->c->fase, 'W'});
  b->mem.m[dir] = v;
}

TEST(CiclosDeBus, CadaAccesoEnSuCiclo) {
  const struct {
    const char* nombre;
    std::vector<std::uint8_t> codigo;
    std::vector<acceso> accesos;
  } casos[] = {
      {"LDAA ext", {0xB6, 0x10, 0x0E}, {{3, 'R'}}},
      {"LDAA ind,X", {0xA6, 0x0E}, {{3, 'R'}}},
      {"LDAA ind,Y", {0x18, 0xA6, 0x0E}, {{4, 'R'}}},
      {"LDD ext: high, then low", {0xFC, 0x10, 0x0E}, {{3, 'R'}, {4, 'R'}}},
      {"LDD ind,Y", {0x18, 0xEC, 0x0E}, {{4, 'R'}, {5, 'R'}}},
      {"ADDD ind,X, an internal cycle after", {0xE3, 0x0E}, {{3, 'R'}, {4, 'R'}}},
      {"CPD ind,Y (page 4)", {0xCD, 0xA3, 0x0E}, {{4, 'R'}, {5, 'R'}}},
      {"STAA ext", {0xB7, 0x10, 0x18}, {{3, 'W'}}},
      {"STD ind,X: TOCx high, then low", {0xED, 0x18}, {{3, 'W'}, {4, 'W'}}},
      {"STY ind,Y", {0x18, 0xEF, 0x18}, {{4, 'W'}, {5, 'W'}}},
      {"INC ext: read, internal, write", {0x7C, 0x10, 0x00}, {{3, 'R'}, {5, 'W'}}},
      {"NEG ind,Y", {0x18, 0x60, 0x00}, {{4, 'R'}, {6, 'W'}}},
      {"TST ext: read, two internal", {0x7D, 0x10, 0x00}, {{3, 'R'}}},
      {"CLR ind,X: the write last", {0x6F, 0x00}, {{5, 'W'}}},
      {"BSET ind,X: read before the mask, write last", {0x1C, 0x23, 0x40}, {{3, 'R'}, {6, 'W'}}},
      {"BCLR ind,Y", {0x18, 0x1D, 0x23, 0x40}, {{4, 'R'}, {7, 'W'}}},
      {"BRCLR ind,X: read before the mask", {0x1F, 0x23, 0x40, 0x00}, {{3, 'R'}}},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nombre);
    auto b = std::make_unique<bus_anotado>();
    for (std::size_t i = 0; i < k.codigo.size(); ++i) b->mem.m[origen + i] = k.codigo[i];
    cpu6811 c;
    b->c = &c;
    c.bus = {b.get(), leer_anotado, escribir_anotado};
    cpu_reset(c, origen);
    c.x = c.y = 0x1000;
    c.sp = 0x01FF;
    cpu_paso(c);
    EXPECT_EQ(c.pc, origen + k.codigo.size()) << "the whole instruction ran";
    ASSERT_EQ(b->vistos.size(), k.accesos.size());
    for (std::size_t i = 0; i < k.accesos.size(); ++i) {
      EXPECT_EQ(b->vistos[i].fase, k.accesos[i].fase) << "access " << i;
      EXPECT_EQ(b->vistos[i].tipo, k.accesos[i].tipo) << "access " << i;
    }
  }
}

}  // namespace
