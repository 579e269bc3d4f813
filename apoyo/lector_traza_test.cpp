// The harness's reader of the simulated board's trace: a misread trace would pass or
// fail every end-to-end test for the wrong reason.
#include "apoyo/lector_traza.h"

#include <gtest/gtest.h>

namespace {

TEST(LectorTraza, LeeLosEventos) {
  struct caso {
    const char* linea;
    bool valido;
    const char* ev;
    long addr;
    long val;
  };
  const std::vector<caso> casos = {
      {R"({"t": 0.125, "ev": "write", "addr": 4104, "val": 16})", true, "write", 4104, 16},
      {R"({"ev":"write","val":255,"addr":4105,"t":3})", true, "write", 4105, 255},
      {R"({"t": 1.5, "ev": "boot", "val": 255})", true, "boot", -1, 255},
      {R"({"t": 2, "ev": "dtr", "val": 0})", true, "dtr", -1, 0},
      {R"({"t": 2, "ev": "reset"})", true, "reset", -1, -1},
      {R"({"t": 2, "ev": "wri)", false, "", -1, -1},
      {"", false, "", -1, -1},
  };
  for (const caso& c : casos) {
    SCOPED_TRACE(c.linea);
    evento_traza e;
    ASSERT_EQ(leer_evento(c.linea, e), c.valido);
    if (!c.valido) continue;
    EXPECT_EQ(e.ev, c.ev);
    EXPECT_EQ(e.addr, c.addr);
    EXPECT_EQ(e.val, c.val);
  }
}

TEST(LectorTraza, LeeLasPosesDelMundo) {
  struct caso {
    const char* linea;
    const char* ev;
    bool pose;
    double x, y, rumbo;
    long n;
  };
  const std::vector<caso> casos = {
      {R"({"t": 1.25, "ev": "robot", "x": 100.5, "y": 25, "rumbo": -3.5})", "robot", true, 100.5, 25, -3.5, -1},
      {R"({"t": 2, "ev": "caja", "n": 2, "x": 30.25, "y": 80, "rumbo": 90})", "caja", true, 30.25, 80, 90, 2},
      {R"({"rumbo":180,"y":1e1,"x":0,"ev":"robot","t":3})", "robot", true, 0, 10, 180, -1},
      {R"({"t": 2, "ev": "robot", "x": 1, "y": 2})", "robot", false, 1, 2, 0, -1},
      {R"({"t": 0.125, "ev": "write", "addr": 4104, "val": 16})", "write", false, 0, 0, 0, -1},
  };
  for (const caso& c : casos) {
    SCOPED_TRACE(c.linea);
    evento_traza e;
    ASSERT_TRUE(leer_evento(c.linea, e));
    EXPECT_EQ(e.ev, c.ev);
    EXPECT_EQ(e.pose, c.pose);
    if (c.pose) {
      EXPECT_DOUBLE_EQ(e.x, c.x);
      EXPECT_DOUBLE_EQ(e.y, c.y);
      EXPECT_DOUBLE_EQ(e.rumbo, c.rumbo);
    }
    EXPECT_EQ(e.n, c.n);
  }
}

TEST(LectorTraza, LasEscriturasDelSciSeApartan) {
  std::vector<evento_traza> ev = {
      {0.1, "write", 0x102F, 0x4A}, {0.2, "write", 0x1008, 0x10}, {0.3, "dtr", -1, 1},
      {0.4, "write", 0x102B, 0x30}, {0.5, "write", 0x1004, 0x03}, {0.6, "write", 0x1030, 0x01},
  };
  EXPECT_EQ(escrituras(ev).size(), 5u);
  EXPECT_EQ(escrituras_puertos(ev), (std::vector<escritura>{{0x1008, 0x10}, {0x1004, 0x03}, {0x1030, 0x01}}));
  EXPECT_EQ(valores_en(escrituras(ev), 0x102F), std::vector<std::uint16_t>{0x4A});
}

}  // namespace
