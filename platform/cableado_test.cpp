#include "platform/cableado.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

TEST(Cableado, DireccionesDeLosPuertos) {
  struct caso {
    std::int16_t npuerto;
    std::uint16_t dir;
  };
  // Port C lies below port B; anything else falls back to PORTA.
  for (const caso& c : std::vector<caso>{{0, 0x1000}, {1, 0x1004}, {2, 0x1003}, {3, 0x1008}, {4, 0x1000}, {-1, 0x1000}, {300, 0x1000}}) {
    SCOPED_TRACE(c.npuerto);
    EXPECT_EQ(dir_puerto(c.npuerto), c.dir);
  }
}

// No two lines of the board share a pin: an output, a motor's two bits and an input each have their own.
TEST(Cableado, CadaLineaTieneSuPropioPin) {
  std::set<std::pair<int, int>> vistos;
  auto poner = [&](std::int16_t npuerto, std::int16_t mascara) {
    EXPECT_TRUE(vistos.insert({npuerto, mascara}).second) << "port " << npuerto << " mask " << mascara;
  };
  for (const tipo_bit_io& b : bit_salida) poner(b.npuerto, b.mascara);
  for (const tipo_bit_io& b : bit_entrada) poner(b.npuerto, b.mascara);
  for (const tipo_bit_mot& m : bit_motor) {
    poner(m.npuerto, m.mascara_on);
    poner(m.npuerto, m.mascara_sent);
  }
}

static_assert(dir_puerto(puerto_c) == 0x1003, "usable at compile time");

}  // namespace
