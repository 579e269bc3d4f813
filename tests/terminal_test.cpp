// The harness's reader of the screen: a misread screen would pass or fail every
// end-to-end test for the wrong reason.
#include "tests/terminal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Pantalla, QuitaLasSecuenciasDeColor) {
  struct caso {
    const char* crudo;
    const char* limpio;
  };
  for (const caso& c : std::vector<caso>{{"\033[93mLinea 1: \033[94mSALIDA(1,ON);\n\r\033[0m", "Linea 1: SALIDA(1,ON);\n\r"},
                                         {"sin color", "sin color"},
                                         {"\033[1;33mA\033[mB", "AB"},
                                         {"\u2591\b\033[33m\u2588", "\u2591\b\u2588"}}) {
    SCOPED_TRACE(c.crudo);
    EXPECT_EQ(quitar_colores(c.crudo), c.limpio);
  }
}

}  // namespace
