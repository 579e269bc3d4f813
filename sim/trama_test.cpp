#include "sim/trama.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<trama_recibida> recibir(const onda& o, double baudios_rx, instante hasta) {
  std::vector<trama_recibida> r;
  muestreador m;
  m.bit = bit_ns(baudios_rx);
  muestreador_avanzar(
      m, o, hasta, [](void* ctx, const trama_recibida& t) { static_cast<std::vector<trama_recibida>*>(ctx)->push_back(t); },
      &r);
  return r;
}

TEST(Trama, RitmosParecidosPasanTodosLosBytes) {
  const struct {
    double envio, recepcion;
  } casos[] = {{9600, 9615.38}, {9615.38, 9600}, {7680, 7812.5}, {7812.5, 7680}, {1200, 1200}};
  for (const auto& c : casos) {
    for (int b = 0; b < 256; ++b) {
      SCOPED_TRACE(testing::Message() << c.envio << " -> " << c.recepcion << " byte " << b);
      onda o;
      onda_trama(o, 1000, bit_ns(c.envio), static_cast<std::uint8_t>(b));
      auto r = recibir(o, c.recepcion, 1'000'000'000);
      ASSERT_EQ(r.size(), 1u);
      EXPECT_EQ(r[0].dato, b);
      EXPECT_FALSE(r[0].error_trama);
      EXPECT_FALSE(r[0].rotura);
    }
  }
}

// Worked out bit by bit: where the receiver's samples fall on the sender's bits.
TEST(Trama, RitmosDistintosDanOtrosBytes) {
  const struct {
    double envio, recepcion;
    std::uint8_t enviado;
    std::vector<std::uint8_t> recibidos;
    bool error_trama, rotura;
  } casos[] = {
      // The alive query at 9600 read by a receiver at E/256: bits 2 and 7 stretch.
      {9600, 7812.5, 0x44, {0xE2}, false, false},
      // Slow sender, fast receiver: each low bit of the sender looks like a start bit.
      {1200, 9615.38, 0x55, {0x80, 0x80, 0x80, 0x80, 0x80}, false, false},
      // Nine low bits at 1200 cover a whole frame at 9615: a BREAK.
      {1200, 9615.38, 0x00, {0x00}, true, true},
      // Fast sender, slow receiver: the start bit holds, the rest reads idle line.
      {9600, 1200, 0x00, {0xFF}, false, false},
      // A frame whose start bit is shorter than half a receiving bit is no frame at all.
      {9600, 1200, 0xFF, {}, false, false},
      {9600, 1200, 0x0F, {}, false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.envio << " -> " << c.recepcion << " byte " << int(c.enviado));
    onda o;
    onda_trama(o, 5000, bit_ns(c.envio), c.enviado);
    auto r = recibir(o, c.recepcion, 1'000'000'000);
    ASSERT_EQ(r.size(), c.recibidos.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
      EXPECT_EQ(r[i].dato, c.recibidos[i]) << "frame " << i;
      EXPECT_EQ(r[i].error_trama, c.error_trama && i == 0);
      EXPECT_EQ(r[i].rotura, c.rotura && i == 0);
    }
  }
}

TEST(Trama, RoturaSegunSuDuracion) {
  // A break character of the board: ten bits low at E/256.
  const double bit_placa = bit_ns(7812.5);
  const struct {
    double recepcion;
    bool rotura;
    std::uint8_t dato;
  } casos[] = {
      {7680, true, 0x00},
      {9600, true, 0x00},
      {19200, true, 0x00},
      // At 1200 the low stretch ends inside the first data bit.
      {1200, false, 0xFE},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.recepcion);
    onda o;
    onda_bajar(o, 0, static_cast<instante>(10 * bit_placa));
    auto r = recibir(o, c.recepcion, 1'000'000'000);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].rotura, c.rotura);
    EXPECT_EQ(r[0].dato, c.dato);
  }
}

TEST(Trama, RoturaLargaEsUnaSolaYLuegoSeSigueRecibiendo) {
  const double bit = bit_ns(9600);
  onda o;
  onda_bajar(o, 0, siempre);
  auto r = recibir(o, 9600, static_cast<instante>(100 * bit));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].rotura);

  // The line rises and an ordinary byte follows.
  onda_subir(o, static_cast<instante>(200 * bit));
  onda_trama(o, static_cast<instante>(203 * bit), bit, 0x5A);
  muestreador m;
  m.bit = bit;
  std::vector<trama_recibida> todas;
  muestreador_avanzar(
      m, o, 1'000'000'000, [](void* ctx, const trama_recibida& t) { static_cast<std::vector<trama_recibida>*>(ctx)->push_back(t); },
      &todas);
  ASSERT_EQ(todas.size(), 2u);
  EXPECT_TRUE(todas[0].rotura);
  EXPECT_EQ(todas[1].dato, 0x5A);
  EXPECT_FALSE(todas[1].error_trama);
}

TEST(Trama, SeguidasYPorPartes) {
  const double bit = bit_ns(9600);
  onda o;
  instante t = 0;
  const std::uint8_t datos[] = {0x00, 0xFF, 0x80, 0x01, 0xA5};
  for (std::uint8_t d : datos) t = onda_trama(o, t, bit, d);

  // Sampled in small steps, the frames come out the same, each when its stop bit is sampled.
  muestreador m;
  m.bit = bit;
  std::vector<trama_recibida> r;
  for (instante hasta = 0; hasta < t + 1000; hasta += 7919)
    muestreador_avanzar(
        m, o, hasta, [](void* ctx, const trama_recibida& x) { static_cast<std::vector<trama_recibida>*>(ctx)->push_back(x); },
        &r);
  ASSERT_EQ(r.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r[i].dato, datos[i]);
    EXPECT_FALSE(r[i].error_trama);
    instante fin_bit_parada = static_cast<instante>((10 * i + 9.5625) * bit);
    EXPECT_NEAR(static_cast<double>(r[i].t), static_cast<double>(fin_bit_parada), 2.0);
  }
}

TEST(Trama, NadaSeMiraMasAllaDeHasta) {
  const double bit = bit_ns(9600);
  onda o;
  onda_trama(o, 0, bit, 0x33);
  muestreador m;
  m.bit = bit;
  int n = 0;
  auto contar = [](void* ctx, const trama_recibida&) { ++*static_cast<int*>(ctx); };
  muestreador_avanzar(m, o, static_cast<instante>(9.5 * bit), contar, &n);
  EXPECT_EQ(n, 0);
  EXPECT_NE(muestreador_fin_trama(m), siempre);
  muestreador_avanzar(m, o, static_cast<instante>(9.6 * bit), contar, &n);
  EXPECT_EQ(n, 1);
}

}  // namespace
