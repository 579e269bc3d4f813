// The session's requests from the page: a run only while intvelko waits at its
// prompt, one at a time, taken once, and never kept past the prompt it was meant for;
// the run's keys only while a program runs.
#include "driver/sesion.h"

#include <gtest/gtest.h>

#include "interp/observador.h"
#include "platform/teclado.h"

namespace {

class SesionIntvelko : public testing::Test {
 protected:
  void SetUp() override { sesion_activar(); }
  // The interpreter of this test program is nobody's to watch afterwards.
  void TearDown() override {
    sesion_fase(fase_sesion::fin);
    int_observar(nullptr);
  }
};

TEST_F(SesionIntvelko, UnaCorridaSePideSoloEnElPromptYSeTomaUnaVez) {
  std::string p;
  sesion_fase(fase_sesion::arranque);
  EXPECT_FALSE(sesion_pedir_ejecucion("antes.vlk"));
  sesion_fase(fase_sesion::prompt);
  if (!teclado_linea_despertable()) {
    // This system's console cannot be woken in a line read: the page's run is refused at once.
    EXPECT_FALSE(sesion_pedir_ejecucion("a.vlk"));
    GTEST_SKIP() << "a line read cannot be woken here";
  }
  EXPECT_TRUE(sesion_pedir_ejecucion("a.vlk"));
  EXPECT_FALSE(sesion_pedir_ejecucion("b.vlk"));  // one waits already
  ASSERT_TRUE(sesion_tomar_pedido(p));
  EXPECT_EQ(p, "a.vlk");
  EXPECT_FALSE(sesion_tomar_pedido(p));

  // A line typed at the terminal got there first: the page's run is dropped, not run at the next prompt.
  EXPECT_TRUE(sesion_pedir_ejecucion("c.vlk"));
  sesion_fase(fase_sesion::ejecutando);
  EXPECT_FALSE(sesion_pedir_ejecucion("d.vlk"));
  sesion_fase(fase_sesion::prompt);
  EXPECT_FALSE(sesion_tomar_pedido(p));
}

TEST_F(SesionIntvelko, LasTeclasDeLaCorridaSoloMientrasCorreUnPrograma) {
  sesion_fase(fase_sesion::prompt);
  EXPECT_FALSE(sesion_ordenar(orden_sesion::parar));
  sesion_fase(fase_sesion::ejecutando);
  EXPECT_TRUE(sesion_ordenar(orden_sesion::parar));
  EXPECT_TRUE(sesion_ordenar(orden_sesion::paso));
  sesion_fase(fase_sesion::prompt);
  EXPECT_EQ(sesion_foto().linea, 0);
  EXPECT_FALSE(sesion_ordenar(orden_sesion::seguir));
  sesion_fase(fase_sesion::fin);
  EXPECT_EQ(std::string(nombre_fase(sesion_foto().fase)), "fin");
}

}  // namespace
