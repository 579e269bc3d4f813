// The core's exceptional paths: illegal opcodes on every page, SWI and RTI, WAI,
// STOP, interrupts and reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/cpu.h"
#include "sim/cpu_prueba.h"
#include "sim/cpu_tablas.h"

namespace {

using namespace prueba_cpu;

// A core on flat memory, for the tests that look at more than one instruction.
class Nucleo : public ::testing::Test {
 protected:
  void SetUp() override {
    c.bus = {&mem, leer_plana, escribir_plana};
    cpu_reset(c, origen);
  }
  void cargar(std::uint16_t dir, std::vector<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) mem.m[dir++] = b;
  }
  void vector(std::uint16_t dir, std::uint16_t destino) {
    mem.m[dir] = static_cast<std::uint8_t>(destino >> 8);
    mem.m[static_cast<std::uint16_t>(dir + 1)] = static_cast<std::uint8_t>(destino);
  }
  // The nine stacked bytes from the top: PCL PCH IYL IYH IXL IXH A B CCR.
  std::vector<std::uint8_t> pila(std::uint16_t cima) const {
    std::vector<std::uint8_t> v;
    for (int i = 0; i < 9; ++i) v.push_back(mem.m[static_cast<std::uint16_t>(cima - i)]);
    return v;
  }
  memoria_plana mem;
  cpu6811 c;
};

// Opcodes the opcode map defines, page by page; every other code must trap.
std::vector<std::uint8_t> definidos(int pagina) {
  std::vector<std::uint8_t> v;
  auto rango = [&](int a, int b) {
    for (int i = a; i <= b; ++i) v.push_back(static_cast<std::uint8_t>(i));
  };
  switch (pagina) {
    case 1: {
      const std::vector<int> ilegales = {0x00, 0x41, 0x42, 0x45, 0x4B, 0x4E, 0x51, 0x52,
                                         0x55, 0x5B, 0x5E, 0x61, 0x62, 0x65, 0x6B, 0x71,
                                         0x72, 0x75, 0x7B, 0x87, 0xC7};
      const std::vector<int> prefijos = {0x18, 0x1A, 0xCD};
      for (int i = 0; i < 256; ++i) {
        bool fuera = false;
        for (int k : ilegales) fuera |= k == i;
        for (int k : prefijos) fuera |= k == i;
        if (!fuera) v.push_back(static_cast<std::uint8_t>(i));
      }
      break;
    }
    case 2:
      for (int k : {0x08, 0x09, 0x1C, 0x1D, 0x1E, 0x1F, 0x30, 0x35, 0x38, 0x3A, 0x3C, 0x60, 0x63,
                    0x64, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6C, 0x6D, 0x6E, 0x6F, 0x8C, 0x8F, 0x9C,
                    0xBC, 0xCE, 0xDE, 0xDF, 0xFE, 0xFF})
        v.push_back(static_cast<std::uint8_t>(k));
      rango(0xA0, 0xAF);
      rango(0xE0, 0xEF);
      break;
    case 3:
      for (int k : {0x83, 0x93, 0xA3, 0xAC, 0xB3, 0xEE, 0xEF}) v.push_back(static_cast<std::uint8_t>(k));
      break;
    default:
      for (int k : {0xA3, 0xAC, 0xEE, 0xEF}) v.push_back(static_cast<std::uint8_t>(k));
      break;
  }
  return v;
}

TEST_F(Nucleo, CadaCodigoSinDefinirEsIlegal) {
  const std::uint8_t prefijo[] = {0, 0x18, 0x1A, 0xCD};
  int legales = 0;
  for (int pagina = 1; pagina <= 4; ++pagina) {
    const std::vector<std::uint8_t> def = definidos(pagina);
    legales += static_cast<int>(def.size());
    for (int codigo = 0; codigo < 256; ++codigo) {
      SCOPED_TRACE("page " + std::to_string(pagina) + " opcode " + hex(codigo));
      mem = {};
      vector(0xFFF8, 0x2000);
      std::vector<std::uint8_t> bytes;
      if (pagina > 1) bytes.push_back(prefijo[pagina - 1]);
      bytes.push_back(static_cast<std::uint8_t>(codigo));
      cargar(origen, bytes);
      cpu_reset(c, origen);
      c.sp = 0x01FF;
      const int ciclos = cpu_paso(c);
      bool es_prefijo = pagina == 1 && (codigo == 0x18 || codigo == 0x1A || codigo == 0xCD);
      bool definido = false;
      for (std::uint8_t d : def) definido |= d == codigo;
      if (es_prefijo) continue;  // prefix then 00: an illegal page 2-4 code, checked there
      if (definido) {
        EXPECT_EQ(c.ilegales, 0u);
      } else {
        EXPECT_EQ(c.ilegales, 1u);
        EXPECT_EQ(c.pc, 0x2000);
        EXPECT_EQ(ciclos, pagina == 1 ? 14 : 15);
        EXPECT_EQ(c.sp, 0x01F6);
        EXPECT_EQ(mem.m[0x01FF], 0x00) << "stacked PCL: the first byte of the opcode";
        EXPECT_EQ(mem.m[0x01FE], 0xC0) << "stacked PCH";
        EXPECT_TRUE(c.ccr & ccr_i);
      }
    }
  }
  EXPECT_EQ(legales, 307);
}

TEST_F(Nucleo, TrampaDeCodigoIlegalConPrefijo) {
  vector(0xFFF8, 0x2000);
  cargar(origen, {0x01, 0x18, 0x83});  // NOP, then SUBD imm after 0x18, which page 2 lacks
  c.sp = 0x01FF;
  c.a = 0x11; c.b = 0x22; c.x = 0x3344; c.y = 0x5566; c.ccr = 0x00;
  cpu_paso(c);
  EXPECT_EQ(cpu_paso(c), 15);
  EXPECT_EQ(c.pc, 0x2000);
  EXPECT_EQ(c.ilegales, 1u);
  EXPECT_EQ(pila(0x01FF), (std::vector<std::uint8_t>{0x01, 0xC0, 0x66, 0x55, 0x44, 0x33, 0x11, 0x22, 0x00}));
  EXPECT_EQ(c.ccr, ccr_i);
}

TEST_F(Nucleo, TrampaUsaLaTablaDeVectoresDelModo) {
  c.vectores = 0xBFC0;  // bootstrap mode
  vector(0xBFF8, 0x0100);
  vector(0xFFF8, 0x2000);
  cargar(origen, {0x41});
  c.sp = 0x00FF;
  cpu_paso(c);
  EXPECT_EQ(c.pc, 0x0100);
}

TEST_F(Nucleo, SwiYRtiApilanYRecuperanTodo) {
  vector(0xFFF6, 0x3000);
  cargar(origen, {0x3F});
  cargar(0x3000, {0x3B});
  c.sp = 0x01FF;
  c.a = 0x11; c.b = 0x22; c.x = 0x3344; c.y = 0x5566; c.ccr = N | C;
  EXPECT_EQ(cpu_paso(c), 14);
  EXPECT_EQ(c.pc, 0x3000);
  EXPECT_EQ(c.sp, 0x01F6);
  EXPECT_EQ(c.ccr, N | C | I);
  EXPECT_EQ(pila(0x01FF), (std::vector<std::uint8_t>{0x01, 0xC0, 0x66, 0x55, 0x44, 0x33, 0x11, 0x22, N | C}));
  c.a = c.b = 0; c.x = c.y = 0;
  EXPECT_EQ(cpu_paso(c), 12);
  EXPECT_EQ(c.pc, 0xC001);
  EXPECT_EQ(c.sp, 0x01FF);
  EXPECT_EQ(c.a, 0x11);
  EXPECT_EQ(c.b, 0x22);
  EXPECT_EQ(c.x, 0x3344);
  EXPECT_EQ(c.y, 0x5566);
  EXPECT_EQ(c.ccr, N | C);
  EXPECT_EQ(c.ciclos, 26u);
}

TEST_F(Nucleo, RtiPuedeBorrarXPeroNoPonerla) {
  struct fila {
    std::uint8_t antes, apilado, despues;
  };
  const fila filas[] = {
    {X | I, 0x00, 0x00},
    {0x00, 0xFF, 0xBF},
    {X, X | C, X | C},
  };
  for (const fila& f : filas) {
    SCOPED_TRACE(hex(f.apilado));
    cargar(origen, {0x3B});
    cargar(0x01F7, {f.apilado, 0, 0, 0, 0, 0, 0, 0xC0, 0x00});
    cpu_reset(c, origen);
    c.sp = 0x01F6;
    c.ccr = f.antes;
    cpu_paso(c);
    EXPECT_EQ(hex(c.ccr), hex(f.despues));
    EXPECT_EQ(c.pc, 0xC000);
  }
}

TEST_F(Nucleo, StopConSEsUnNop) {
  cargar(origen, {0xCF, 0x01});
  EXPECT_EQ(c.ccr & ccr_s, ccr_s) << "reset sets S";
  EXPECT_EQ(cpu_paso(c), 2);
  EXPECT_EQ(c.estado, estado_cpu::ejecutando);
  EXPECT_EQ(c.pc, 0xC001);
}

TEST_F(Nucleo, StopSinSParaElReloj) {
  cargar(origen, {0xCF, 0x01});
  c.ccr = 0;
  EXPECT_EQ(cpu_paso(c), 2);
  EXPECT_EQ(c.estado, estado_cpu::parado);
  EXPECT_EQ(c.pc, 0xC001);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cpu_paso(c), 1);
  EXPECT_EQ(c.pc, 0xC001) << "nothing runs while stopped";
  EXPECT_EQ(c.ciclos, 5u);
}

TEST_F(Nucleo, XirqEnmascaradaSacaDeStopSinInterrupcion) {
  cargar(origen, {0xCF, 0x01});
  vector(0xFFF4, 0x3000);
  c.ccr = X;
  c.sp = 0x01FF;
  cpu_paso(c);
  ASSERT_EQ(c.estado, estado_cpu::parado);
  EXPECT_EQ(cpu_interrumpir(c, 0x34, true), 0);
  EXPECT_EQ(c.estado, estado_cpu::ejecutando);
  EXPECT_EQ(c.sp, 0x01FF);
  cpu_paso(c);
  EXPECT_EQ(c.pc, 0xC002) << "goes on after the STOP";
}

TEST_F(Nucleo, IrqEnmascaradaNoDespiertaAStop) {
  cargar(origen, {0xCF});
  c.ccr = I;
  cpu_paso(c);
  EXPECT_EQ(cpu_interrumpir(c, 0x32, true), 0);
  EXPECT_EQ(c.estado, estado_cpu::parado);
}

TEST_F(Nucleo, InterrupcionApilaPoneIYSalta) {
  vector(0xFFF2, 0x3000);
  cargar(origen, {0x01});
  c.sp = 0x01FF;
  c.a = 0x11; c.b = 0x22; c.x = 0x3344; c.y = 0x5566; c.ccr = Z;
  EXPECT_EQ(cpu_interrumpir(c, 0x32, true), 1);
  EXPECT_EQ(c.pc, 0x3000);
  EXPECT_EQ(c.ccr, Z | I);
  EXPECT_EQ(c.ciclos, 14u);
  EXPECT_EQ(pila(0x01FF), (std::vector<std::uint8_t>{0x00, 0xC0, 0x66, 0x55, 0x44, 0x33, 0x11, 0x22, Z}));
  EXPECT_EQ(cpu_interrumpir(c, 0x32, true), 0) << "I now masks it";
  EXPECT_EQ(c.sp, 0x01F6);
}

TEST_F(Nucleo, XirqPoneXeI) {
  vector(0xFFF4, 0x3000);
  c.sp = 0x01FF;
  c.ccr = I;  // I does not mask XIRQ
  EXPECT_EQ(cpu_interrumpir(c, 0x34, true), 1);
  EXPECT_EQ(c.ccr, X | I);
  EXPECT_EQ(c.pc, 0x3000);
  EXPECT_EQ(cpu_interrumpir(c, 0x34, true), 0) << "X now masks it";
}

TEST_F(Nucleo, NoEnmascarableSeTomaSiempre) {
  vector(0xFFFA, 0x3000);  // COP failure
  c.sp = 0x01FF;
  c.ccr = X | I;
  EXPECT_EQ(cpu_interrumpir(c, 0x3A, false), 1);
  EXPECT_EQ(c.pc, 0x3000);
}

TEST_F(Nucleo, WaiApilaYEsperaHastaLaInterrupcion) {
  vector(0xFFF2, 0x3000);
  cargar(origen, {0x3E});
  c.sp = 0x01FF;
  c.a = 0x11; c.ccr = 0;
  EXPECT_EQ(cpu_paso(c), 12) << "the stacking; the vector is fetched on waking";
  EXPECT_EQ(c.estado, estado_cpu::esperando);
  EXPECT_EQ(c.sp, 0x01F6);
  EXPECT_EQ(mem.m[0x01FF], 0x01) << "stacked PC follows the WAI";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cpu_paso(c), 1);
  EXPECT_EQ(c.pc, 0xC001);
  c.ccr = I;
  EXPECT_EQ(cpu_interrumpir(c, 0x32, true), 0);
  EXPECT_EQ(c.estado, estado_cpu::esperando);
  c.ccr = 0;
  const std::uint64_t antes = c.ciclos;
  EXPECT_EQ(cpu_interrumpir(c, 0x32, true), 1);
  EXPECT_EQ(c.estado, estado_cpu::ejecutando);
  EXPECT_EQ(c.sp, 0x01F6) << "nothing stacked twice";
  EXPECT_EQ(c.pc, 0x3000);
  EXPECT_EQ(c.ciclos - antes, 2u) << "the registers were already stacked: the vector fetch alone";
}

// Every way into a handler, in E cycles from the first of the entry (or of the WAI)
// to the handler's first fetch: SWI, an illegal opcode and an interrupt between two
// instructions take 14, twelve stacking and two fetching the vector; a WAI woken
// after n idle cycles takes 14 + n, two of them on waking.
TEST_F(Nucleo, EntradaALaRutinaEnCiclosDelManual) {
  const struct {
    const char* nombre;
    std::vector<std::uint8_t> codigo;  // one instruction, or none
    int en_espera;                     // idle steps before the interrupt
    bool interrupcion;
    std::uint64_t ciclos;
  } casos[] = {
      {"SWI", {0x3F}, 0, false, 14},
      {"illegal opcode", {0x41}, 0, false, 14},
      {"interrupt between instructions", {}, 0, true, 14},
      {"WAI woken at once", {0x3E}, 0, true, 14},
      {"WAI woken after 1 idle cycle", {0x3E}, 1, true, 15},
      {"WAI woken after 50 idle cycles", {0x3E}, 50, true, 64},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.nombre);
    cpu_reset(c, origen);
    cargar(origen, k.codigo);
    for (std::uint16_t v : {0xFFF2, 0xFFF6, 0xFFF8}) vector(v, 0x3000);  // IRQ, SWI, illegal
    c.sp = 0x01FF;
    c.ccr = 0;
    if (!k.codigo.empty()) cpu_paso(c);
    for (int i = 0; i < k.en_espera; ++i) cpu_paso(c);
    if (k.interrupcion) {
      EXPECT_EQ(cpu_interrumpir(c, 0x32, true), 1);
    }
    EXPECT_EQ(c.pc, 0x3000);
    EXPECT_EQ(c.sp, 0x01F6) << "nine bytes stacked, once";
    EXPECT_EQ(c.ciclos, k.ciclos);
  }
}

TEST_F(Nucleo, ResetDejaElEstadoInicial) {
  cargar(origen, {0x41});
  c.vectores = 0xBFC0;
  c.sp = 0x01FF;
  c.ccr = 0;
  cpu_paso(c);
  c.estado = estado_cpu::parado;
  cpu_reset(c, 0xB600);
  EXPECT_EQ(c.pc, 0xB600);
  EXPECT_EQ(c.ccr, S | X | I);
  EXPECT_EQ(c.ciclos, 0u);
  EXPECT_EQ(c.ilegales, 0u);
  EXPECT_EQ(c.estado, estado_cpu::ejecutando);
  EXPECT_EQ(c.vectores, 0xBFC0) << "the mode's vector table belongs to the board";
  EXPECT_EQ(c.bus.ctx, &mem);
}

}  // namespace
