#include "sim/placa.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A board driven straight through its bus, as the core would, with time moved by hand.
struct Placa : testing::Test {
  placa p;
  void SetUp() override { placa_iniciar(p, nullptr); }
  void esperar_ms(double ms) { p.ciclos += static_cast<std::uint64_t>(ms * 2000); }
};

TEST_F(Placa, MapaDeMemoria) {
  const struct {
    std::uint16_t dir;
    bool guarda;  // reads back what was written
  } casos[] = {
      {0x0000, true}, {0x00FF, true}, {0x0100, false}, {0x0FFF, false}, {0x1040, false},
      {0x8000, false}, {0xB5FF, false}, {0xB800, false}, {0xC000, false}, {0xFFFF, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dir);
    placa_escribir(p, c.dir, 0x3C);
    EXPECT_EQ(placa_leer(p, c.dir), c.guarda ? 0x3C : 0xFF);
  }
  // EEPROM reads the array (erased) and ignores a plain write.
  placa_escribir(p, 0xB600, 0x00);
  EXPECT_EQ(placa_leer(p, 0xB600), 0xFF);
  EXPECT_EQ(placa_leer(p, 0xB7FF), 0xFF);
}

TEST_F(Placa, RegistrosTrasElReset) {
  placa_encender(p);
  const struct {
    std::uint16_t dir;
    std::uint8_t valor;
  } casos[] = {
      {0x1002, 0x03},  // PIOC: EGA, INVB
      {0x100B, 0x00},  // CFORC reads as zero
      {0x100E, 0x00}, {0x100F, 0x00},  // TCNT as the chip leaves reset
      {0x1016, 0xFF}, {0x1017, 0xFF}, {0x101E, 0xFF}, {0x101F, 0xFF},  // TOC1, TOC5
      {0x1020, 0x00}, {0x1022, 0x00}, {0x1023, 0x00}, {0x1024, 0x00}, {0x1025, 0x00},
      {0x1026, 0x00}, {0x1027, 0x00},
      {0x1028, 0x04},  // SPCR
      {0x1029, 0x00},  // SPSR
      {0x1039, 0x10},  // OPTION: DLY
      {0x103A, 0x00},  // COPRST
      {0x103C, 0xE5},  // HPRIO in bootstrap mode
      {0x103D, 0x01},  // INIT
      {0x103E, 0x08},  // TEST1: DISR in the special modes
      {0x103F, 0x0D},  // CONFIG: EEPROM on, no COP
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dir);
    EXPECT_EQ(placa_leer(p, c.dir), c.valor);
  }
}

TEST_F(Placa, HPRIO) {
  placa_encender(p);
  // PSEL only while I is set.
  p.cpu.ccr = 0;
  placa_escribir(p, 0x103C, 0xE0);
  EXPECT_EQ(placa_leer(p, 0x103C), 0xE5);
  p.cpu.ccr = ccr_i;
  placa_escribir(p, 0x103C, 0xEC);
  EXPECT_EQ(placa_leer(p, 0x103C), 0xEC);
  // SMOD may be cleared, never set again; with it go the bootstrap vectors.
  placa_escribir(p, 0x103C, 0xA5);
  EXPECT_EQ(placa_leer(p, 0x103C), 0xA5);
  EXPECT_EQ(p.cpu.vectores, 0xFFC0);
  placa_escribir(p, 0x103C, 0xE5);
  EXPECT_EQ(placa_leer(p, 0x103C), 0xA5);
  // A reset brings the board's bootstrap mode back.
  placa_pulsar_reset(p);
  EXPECT_EQ(placa_leer(p, 0x103C), 0xE5);
  EXPECT_EQ(p.cpu.vectores, vectores_arranque);
}

TEST_F(Placa, VectoresDeArranque) {
  const struct {
    std::uint16_t dir;
    std::uint16_t destino;
  } casos[] = {
      {0xBFD6, 0x00C4},  // SCI
      {0xBFD8, 0x00C7},  // SPI
      {0xBFF2, 0x00EE},  // IRQ
      {0xBFF6, 0x00F4},  // SWI
      {0xBFF8, 0x00F7},  // illegal opcode
      {0xBFFC, 0x00FD},  // clock monitor
      {0xBFFE, 0xBF40},  // reset
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dir);
    std::uint16_t v = static_cast<std::uint16_t>(placa_leer(p, c.dir) << 8 | placa_leer(p, static_cast<std::uint16_t>(c.dir + 1)));
    EXPECT_EQ(v, c.destino);
  }
}

TEST_F(Placa, Puertos) {
  placa_fijar_entradas(p, 0xA5);
  EXPECT_EQ(placa_leer(p, 0x1003), 0xA5);
  // Port C bits made outputs read their latch.
  placa_escribir(p, 0x1003, 0x0F);
  placa_escribir(p, 0x1007, 0xF0);
  EXPECT_EQ(placa_leer(p, 0x1003), 0x05);
  EXPECT_EQ(placa_leer(p, 0x1007), 0xF0);

  placa_escribir(p, 0x1004, 0x5A);
  EXPECT_EQ(placa_leer(p, 0x1004), 0x5A);

  // Port A: bits 3-6 are outputs, bit 7 only with DDRA7 in PACTL.
  placa_escribir(p, 0x1000, 0xFF);
  EXPECT_EQ(placa_leer(p, 0x1000), 0x78);
  placa_escribir(p, 0x1026, 0x80);
  EXPECT_EQ(placa_leer(p, 0x1000), 0xF8);
  EXPECT_EQ(placa_leer(p, 0x1026), 0x80);

  // Port D: six pins; bits 2-5 read the latch once DDRD makes them outputs.
  placa_escribir(p, 0x1008, 0xFF);
  placa_escribir(p, 0x1009, 0xFF);
  EXPECT_EQ(placa_leer(p, 0x1009), 0x3F);
  EXPECT_EQ(placa_leer(p, 0x1008), 0x3F);
  placa_escribir(p, 0x1008, 0x10);
  EXPECT_EQ(placa_leer(p, 0x1008) & 0x3C, 0x10);
}

struct paso {
  enum { pprog, escribe, espera, lee_latch } que;
  std::uint16_t dir;
  std::uint8_t valor;
  double ms;
};

TEST_F(Placa, EEPROMSoloPorPPROG) {
  const std::uint16_t d = 0xB620;
  const struct {
    const char* nombre;
    std::uint8_t antes;  // the cell before the steps
    std::vector<paso> pasos;
    std::uint8_t despues;
  } casos[] = {
      {"byte erase, then program",
       0x00,
       {{paso::pprog, 0, 0x16, 0}, {paso::escribe, d, 0x00, 0}, {paso::pprog, 0, 0x17, 0}, {paso::espera, 0, 0, 10},
        {paso::pprog, 0, 0x02, 0}, {paso::escribe, d, 0x5A, 0}, {paso::pprog, 0, 0x03, 0}, {paso::espera, 0, 0, 10},
        {paso::pprog, 0, 0x00, 0}},
       0x5A},
      {"programming only clears bits",
       0xF0,
       {{paso::pprog, 0, 0x02, 0}, {paso::escribe, d, 0x3C, 0}, {paso::pprog, 0, 0x03, 0}, {paso::espera, 0, 0, 10},
        {paso::pprog, 0, 0x00, 0}},
       0x30},
      {"a pulse shorter than the programming time leaves the cell",
       0xFF,
       {{paso::pprog, 0, 0x02, 0}, {paso::escribe, d, 0x00, 0}, {paso::pprog, 0, 0x03, 0}, {paso::espera, 0, 0, 5},
        {paso::pprog, 0, 0x00, 0}},
       0xFF},
      {"EELAT and EPGM in one write set neither",
       0xFF,
       {{paso::pprog, 0, 0x03, 0}, {paso::escribe, d, 0x00, 0}, {paso::espera, 0, 0, 20}, {paso::pprog, 0, 0x00, 0}},
       0xFF},
      {"no selecting write, nothing to program",
       0xFF,
       {{paso::pprog, 0, 0x02, 0}, {paso::pprog, 0, 0x03, 0}, {paso::espera, 0, 0, 20}, {paso::pprog, 0, 0x00, 0}},
       0xFF},
      {"a write while EPGM is on selects nothing",
       0xFF,
       {{paso::pprog, 0, 0x02, 0}, {paso::pprog, 0, 0x03, 0}, {paso::escribe, d, 0x00, 0}, {paso::espera, 0, 0, 20},
        {paso::pprog, 0, 0x00, 0}},
       0xFF},
      {"row erase",
       0x00,
       {{paso::pprog, 0, 0x0E, 0}, {paso::escribe, 0xB62F, 0, 0}, {paso::pprog, 0, 0x0F, 0}, {paso::espera, 0, 0, 10},
        {paso::pprog, 0, 0x00, 0}},
       0xFF},
      {"reads while EELAT is on do not see the array",
       0x42,
       {{paso::pprog, 0, 0x02, 0}, {paso::lee_latch, d, 0x42, 0}, {paso::pprog, 0, 0x00, 0}},
       0x42},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    placa_iniciar(p, nullptr);
    p.e.celdas[d - eeprom_inicio] = c.antes;
    p.e.celdas[0x30] = 0x11;  // the next row, untouched by a row erase of $B620-$B62F
    for (const paso& s : c.pasos) {
      switch (s.que) {
        case paso::pprog: placa_escribir(p, 0x103B, s.valor); break;
        case paso::escribe: placa_escribir(p, s.dir, s.valor); break;
        case paso::espera: esperar_ms(s.ms); break;
        case paso::lee_latch: EXPECT_NE(placa_leer(p, s.dir), s.valor); break;
      }
    }
    EXPECT_EQ(placa_leer(p, d), c.despues);
    EXPECT_EQ(placa_leer(p, 0xB630), 0x11);
  }
}

TEST_F(Placa, EEPROMSobreviveAlApagado) {
  placa_encender(p);
  p.e.celdas[0] = 0x12;
  p.ram[0x10] = 0x34;
  placa_apagar(p);
  placa_encender(p);
  EXPECT_EQ(placa_leer(p, 0xB600), 0x12);
  EXPECT_EQ(placa_leer(p, 0x0010), 0x00);
}

TEST_F(Placa, ResetSigueADTR) {
  placa_encender(p);
  EXPECT_EQ(p.modo, modo_placa::firmware);
  placa_fijar_dtr(p, true);
  EXPECT_EQ(p.modo, modo_placa::reset);
  placa_pulsar_reset(p);
  EXPECT_EQ(p.modo, modo_placa::reset) << "DTR still holds the chip";
  placa_fijar_dtr(p, false);
  EXPECT_EQ(p.modo, modo_placa::firmware);
  // The firmware's SCI: E / 256, transmitter and receiver on.
  EXPECT_EQ(sci_bit(p.s), 128'000);
  EXPECT_EQ(p.s.sccr2, sccr2_te | sccr2_re);
}

}  // namespace
