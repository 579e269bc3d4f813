#include "platform/reloj.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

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
