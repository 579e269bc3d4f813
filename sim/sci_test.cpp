#include "sim/sci.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint8_t baud_9600 = 0x30;

struct SCI : testing::Test {
  sci s;
  instante t = 0;
  int roturas = 0;

  void SetUp() override {
    s.aviso_rotura = [](void* ctx, instante) { ++static_cast<SCI*>(ctx)->roturas; };
    s.ctx = this;
    sci_reset(s, 0);
    sci_escribir(s, reg_baud, baud_9600, 0);
  }
  void a(instante nuevo) { t = nuevo; sci_sincronizar(s, t); }
  std::uint8_t estado() { return sci_leer(s, reg_scsr, t); }
  // What a receiver at the same rate takes off TxD.
  std::vector<trama_recibida> en_txd() {
    std::vector<trama_recibida> r;
    muestreador m;
    m.bit = sci_bit(s);
    muestreador_avanzar(m, s.txd, t, [](void* c, const trama_recibida& x) { static_cast<std::vector<trama_recibida>*>(c)->push_back(x); }, &r);
    return r;
  }
};

TEST(SCIBaudios, BitSegunBaud) {
  const struct {
    std::uint8_t baud;
    instante bit_ns;
  } casos[] = {
      {0x30, 104'000},    // 9615 baud: prescaler 13
      {0x22, 128'000},    // 7812.5 baud: E / 256
      {0x00, 8'000},      // 125000 baud
      {0x10, 24'000},     // prescaler 3
      {0x33, 832'000},    // 13 x 8
      {0x07, 1'024'000},  // divider 128
      {0xB0, 104'000},    // TCLR and RCKB do not change the rate
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(int(c.baud));
    sci s;
    s.baud = c.baud;
    EXPECT_EQ(static_cast<instante>(sci_bit(s)), c.bit_ns);
  }
}

TEST_F(SCI, TransmisorConPreambuloYBanderas) {
  sci_escribir(s, reg_sccr2, sccr2_te, 0);
  EXPECT_EQ(estado() & scsr_tc, 0) << "the preamble is on the line";
  ASSERT_TRUE(estado() & scsr_tdre);
  sci_escribir(s, reg_scdr, 0x41, 0);
  EXPECT_FALSE(estado() & scsr_tdre) << "the byte waits in TDR behind the preamble";

  // Preamble (10 bits), then the two frames back to back.
  a(10 * 104'000 + 1);
  ASSERT_TRUE(estado() & scsr_tdre);
  sci_escribir(s, reg_scdr, 0x42, t);
  EXPECT_FALSE(estado() & scsr_tdre);
  a(20 * 104'000 + 1);
  EXPECT_TRUE(estado() & scsr_tdre);
  EXPECT_FALSE(estado() & scsr_tc);
  a(30 * 104'000 + 1);
  EXPECT_TRUE(estado() & scsr_tc);
  auto r = en_txd();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].dato, 0x41);
  EXPECT_EQ(r[1].dato, 0x42);
  EXPECT_FALSE(r[1].error_trama);
  EXPECT_TRUE(onda_alta(s.txd, 5 * 104'000)) << "the preamble is idle line";
  EXPECT_FALSE(onda_alta(s.txd, 10 * 104'000 + 50'000)) << "the start bit of 0x41";
}

TEST_F(SCI, EscrituraSinLeerEstadoNoBorraTDRE) {
  sci_escribir(s, reg_sccr2, sccr2_te, 0);
  sci_escribir(s, reg_scdr, 0x11, 0);
  sci_escribir(s, reg_scdr, 0x22, 0);
  // Neither write followed a read of SCSR: TDRE stays as it was though TDR is full.
  EXPECT_TRUE(s.scsr & scsr_tdre);
}

TEST_F(SCI, RoturaPedidaConSBK) {
  sci_escribir(s, reg_sccr2, sccr2_te, 0);
  sci_escribir(s, reg_sccr2, sccr2_te | sccr2_sbk, 0);
  sci_escribir(s, reg_sccr2, sccr2_te, 0);
  a(40 * 104'000);
  EXPECT_EQ(roturas, 1);
  auto r = en_txd();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].rotura);
  // The break follows the preamble and lasts one character.
  EXPECT_FALSE(onda_alta(s.txd, 15 * 104'000));
  EXPECT_TRUE(onda_alta(s.txd, 21 * 104'000));
}

TEST_F(SCI, RecepcionYBorradoDeBanderas) {
  sci_escribir(s, reg_sccr2, sccr2_re, 0);
  const double bit = bit_ns(9600);
  instante fin = onda_trama(s.rxd, 1000, bit, 0xC3);
  a(fin - static_cast<instante>(bit));
  EXPECT_FALSE(estado() & scsr_rdrf) << "not before the stop bit";
  a(fin);
  std::uint8_t st = estado();
  ASSERT_TRUE(st & scsr_rdrf);
  EXPECT_FALSE(st & (scsr_fe | scsr_or));
  EXPECT_EQ(sci_leer(s, reg_scdr, t), 0xC3);
  EXPECT_FALSE(estado() & scsr_rdrf);

  // RDRF without the SCSR read first is not cleared by reading SCDR.
  fin = onda_trama(s.rxd, fin + 100, bit, 0x3C);
  a(fin);
  s.vistos_rx = 0;
  EXPECT_EQ(sci_leer(s, reg_scdr, t), 0x3C);
  EXPECT_TRUE(s.scsr & scsr_rdrf);
}

TEST_F(SCI, DesbordamientoGuardaElPrimero) {
  sci_escribir(s, reg_sccr2, sccr2_re, 0);
  const double bit = bit_ns(9600);
  instante fin = onda_trama(s.rxd, 0, bit, 0x01);
  fin = onda_trama(s.rxd, fin, bit, 0x02);
  a(fin);
  std::uint8_t st = estado();
  EXPECT_TRUE(st & scsr_rdrf);
  EXPECT_TRUE(st & scsr_or);
  EXPECT_EQ(sci_leer(s, reg_scdr, t), 0x01);
  EXPECT_FALSE(estado() & (scsr_or | scsr_rdrf));
}

TEST_F(SCI, RoturaRecibidaEsCeroConErrorDeTrama) {
  sci_escribir(s, reg_sccr2, sccr2_re, 0);
  onda_bajar(s.rxd, 0, 2'000'000);
  a(3'000'000);
  std::uint8_t st = estado();
  EXPECT_TRUE(st & scsr_rdrf);
  EXPECT_TRUE(st & scsr_fe);
  EXPECT_EQ(sci_leer(s, reg_scdr, t), 0x00);
  EXPECT_FALSE(estado() & scsr_fe);
}

TEST_F(SCI, ReceptorApagadoNoRecibe) {
  instante fin = onda_trama(s.rxd, 0, bit_ns(9600), 0x77);
  a(fin + 1'000'000);
  EXPECT_FALSE(estado() & scsr_rdrf);
}

TEST_F(SCI, LineaLibreTrasUnByte) {
  sci_escribir(s, reg_sccr2, sccr2_re, 0);
  const double bit = bit_ns(9600);
  instante fin = onda_trama(s.rxd, 0, bit, 0x55);
  a(fin + 5 * 104'000);
  EXPECT_FALSE(estado() & scsr_idle);
  a(fin + 11 * 104'000);
  EXPECT_TRUE(estado() & scsr_idle);
  sci_leer(s, reg_scdr, t);
  EXPECT_FALSE(estado() & scsr_idle);
  a(fin + 100 * 104'000);
  EXPECT_FALSE(estado() & scsr_idle) << "set again only after another byte";
}

TEST_F(SCI, Interrupciones) {
  const struct {
    std::uint8_t sccr2;
    bool recibido;
    bool pide;
  } casos[] = {
      {sccr2_te | sccr2_tie, false, true},  // TDRE with TIE
      {sccr2_te, false, false},
      {sccr2_re | sccr2_rie, false, false},
      {sccr2_re | sccr2_rie, true, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(int(c.sccr2));
    sci_reset(s, t);
    sci_escribir(s, reg_baud, baud_9600, t);
    sci_escribir(s, reg_sccr2, c.sccr2, t);
    if (c.recibido) onda_trama(s.rxd, t + 10, bit_ns(9600), 0x12);
    a(t + 2'000'000);
    EXPECT_EQ(sci_interrupcion(s), c.pide);
  }
}

}  // namespace

// The line sleeps longer while the SCI is quiet: a byte on either wire, or one
// the transmitter still has to send, keeps it awake.
TEST_F(SCI, QuietaSoloSinNadaEnLosHilos) {
  EXPECT_TRUE(sci_quieta(s));
  instante fin = onda_trama(s.rxd, 0, bit_ns(9600), 0x55);
  EXPECT_FALSE(sci_quieta(s)) << "a byte coming in";
  sci_escribir(s, reg_sccr2, sccr2_re, 0);
  a(fin);
  EXPECT_TRUE(sci_quieta(s)) << "taken by the receiver";

  sci_escribir(s, reg_sccr2, sccr2_te | sccr2_re, t);
  sci_escribir(s, reg_scdr, 0x0F, t);
  EXPECT_FALSE(sci_quieta(s)) << "a byte to send";
  a(t + 30 * 104'000);
  EXPECT_FALSE(sci_quieta(s)) << "its frame is still on TxD until the far end takes it";
  onda_podar(s.txd, t);
  EXPECT_TRUE(sci_quieta(s));
}
