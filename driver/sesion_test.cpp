// The session's requests from the page: a run only while intvelko waits at its
// prompt, one at a time, taken once, and never kept past the prompt it was meant for;
// the run's keys only while a program runs.
#include "driver/sesion.h"

#include <gtest/gtest.h>

#include "interp/observador.h"

namespace {

TEST(SesionIntvelko, UnaCorridaSePideSoloEnElPromptYSeTomaUnaVez) {
  sesion_activar();
  std::string p;
  sesion_fase(fase_sesion::arranque);
  EXPECT_FALSE(sesion_pedir_ejecucion("antes.vlk"));
  sesion_fase(fase_sesion::prompt);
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

  // The run's keys: refused at the prompt, taken while a program runs, and none left for the next run.
  EXPECT_FALSE(sesion_ordenar(orden_sesion::parar));
  sesion_fase(fase_sesion::ejecutando);
  EXPECT_TRUE(sesion_ordenar(orden_sesion::parar));
  EXPECT_TRUE(sesion_ordenar(orden_sesion::paso));
  sesion_fase(fase_sesion::prompt);
  EXPECT_EQ(sesion_foto().linea, 0);
  sesion_fase(fase_sesion::fin);
  EXPECT_EQ(std::string(nombre_fase(sesion_foto().fase)), "fin");
  int_observar(nullptr);
}

}  // namespace
