#include "platform/reloj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// The first use takes the origin: the count starts at 0 there, and the first wait
// measured from it ends within its ticks. Run in a fresh process (the threadsafe
// style re-runs the test binary), where nothing has used the clock yet.
TEST(RelojDeathTest, LaPrimeraCuentaEmpiezaEnCero) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        std::int32_t primera = ticks();
        auto hasta_dos = instante_tick(primera + 2) - pared_ns();
        bool bien = primera == 0 && hasta_dos <= 2 * 55'000'000;
        std::exit(bien ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Reloj, InstanteDeTickCoincideConLaCuenta) {
  std::int32_t ahora = ticks();
  for (std::int32_t n = ahora; n < ahora + 3; ++n) {
    auto t = instante_tick(n);
    // At the moment given for tick n the count has reached n, and a little before it, not n + 1.
    EXPECT_LE(t - instante_tick(n - 1), 54926'000);
    EXPECT_GE(t - instante_tick(n - 1), 54924'000);
  }
  pared_dormir_hasta(instante_tick(ahora + 2));
  EXPECT_GE(ticks(), ahora + 2);
}

TEST(Reloj, UnTickDura54_9ms) {
  auto t0 = instante_tick(100);
  auto t1 = instante_tick(118);  // about one second of PC timer ticks
  EXPECT_NEAR(static_cast<double>(t1 - t0) / 1000, 18 * 54925.4, 2.0);
}

// ESPERA's steps and the loader's pauses are delays: never shorter than asked, even
// where the system's sleeps may end early.
TEST(Reloj, UnRetardoDuraAlMenosLoPedido) {
  for (unsigned ms : {1u, 3u, 16u, 100u}) {
    SCOPED_TRACE(ms);
    for (int vez = 0; vez < 5; ++vez) {
      auto t0 = reloj::now();
      retardo_ms(ms);
      auto us = std::chrono::duration_cast<std::chrono::microseconds>(reloj::now() - t0).count();
      EXPECT_GE(us, 1000 * static_cast<long long>(ms));
      EXPECT_LT(us, 1000 * static_cast<long long>(ms) + 200000);
    }
  }
}

}  // namespace

namespace {

// A clock of its own, as a line installs one: time moves only in its waits, up to
// where each wait asks, and it notes what the program told it.
struct reloj_falso final : clase_reloj {
  tiempo_ns t = 0;
  int esperas = 0, personas = 0, bloqueos = 0;
  std::vector<int> teclas;
  bool fin = false;
  tiempo_ns ahora() override { return t; }
  void esperar(std::unique_lock<std::mutex>* lk, tiempo_ns hasta) override {
    // The caller's lock comes held; the clock lets it go while time runs.
    if (lk) {
      EXPECT_TRUE(lk->owns_lock());
      lk->unlock();
    }
    ++esperas;
    if (hasta != tiempo_nunca) t = std::max(t, hasta);
    if (lk) lk->lock();
  }
  void persona(bool esperando, bool bloqueado) override {
    personas += esperando ? 1 : -1;
    if (bloqueado) bloqueos += esperando ? 1 : -1;
  }
  void tecla(int c) override { teclas.push_back(c); }
  bool agotado() override { return fin; }
};

struct instalado {
  reloj_falso r;
  instalado() { reloj_instalar(&r); }
  ~instalado() { reloj_instalar(nullptr); }
};

// Every wait of the program goes through the installed clock, and the tick count and
// its moments are that clock's; nothing passes on the wall meanwhile.
TEST(RelojInstalado, LasEsperasYLosTicksSonDelRelojInstalado) {
  instalado i;
  const auto pared0 = reloj::now();
  retardo_ms(100);
  EXPECT_EQ(i.r.t, 100'000'000);
  EXPECT_EQ(i.r.esperas, 1) << "a delay is one wait to its end";
  retardo_ms(5000);
  EXPECT_EQ(i.r.t, 5'100'000'000);
  EXPECT_LT(reloj::now() - pared0, std::chrono::seconds(1)) << "the waits took wall time";
  EXPECT_EQ(ticks(), 92);  // 5.1 s of 54.925 ms ticks
  EXPECT_NEAR(static_cast<double>(instante_tick(93)), 93 * 54925.4e3, 1e3);
  i.r.t = instante_tick(93) - 1;
  EXPECT_EQ(ticks(), 92);
  i.r.t = instante_tick(93);
  EXPECT_EQ(ticks(), 93);

  std::mutex m;
  std::condition_variable cv;
  std::unique_lock lk(m);
  reloj_esperar(lk, cv, i.r.t + 1000);
  EXPECT_TRUE(lk.owns_lock());
  EXPECT_EQ(i.r.t, instante_tick(93) + 1000);

  EXPECT_FALSE(reloj_agotado());
  i.r.fin = true;
  EXPECT_TRUE(reloj_agotado());
  {
    reloj_lectura_persona quien;
    EXPECT_EQ(i.r.personas, 1);
    EXPECT_EQ(i.r.bloqueos, 1);
  }
  EXPECT_EQ(i.r.personas, 0);
  EXPECT_EQ(i.r.bloqueos, 0);
  reloj_tecla(' ');
  EXPECT_EQ(i.r.teclas, std::vector<int>{' '});
}

// Back on the wall clock once the line's clock goes: nothing is allotted, a delay lasts
// on the wall.
TEST(RelojInstalado, SinRelojInstaladoVuelveLaPared) {
  { instalado i; }
  EXPECT_FALSE(reloj_agotado());
  const auto t0 = reloj::now();
  retardo_ms(30);
  EXPECT_GE(reloj::now() - t0, std::chrono::milliseconds(30));
  EXPECT_LE(reloj_ahora() - pared_ns(), 0);
}

}  // namespace
