// Colour on the terminal as users set it up: NO_COLOR present and not empty turns it
// off, an empty one does not; a terminal that says it is "dumb" gets no escape codes.
#include <gtest/gtest.h>

#include "tests/velko_prueba.h"

namespace {

struct caso_colores {
  const char* nombre;
  std::vector<std::string> entorno;
  bool colores;
};
// Shown by name in test listings.
void PrintTo(const caso_colores& c, std::ostream* os) { *os << c.nombre; }

class colores : public prueba_velko, public ::testing::WithParamInterface<caso_colores> {};

TEST_P(colores, SegunElEntorno) {
  const caso_colores& c = GetParam();
  carpeta.escribir("prog.vlk", "SALIDA(1,ON);\n");
  opciones_programa o;
  o.argumentos = {"-com1", "prog.vlk"};
  o.com[0] = "sim:cargada,traza=" + ruta_traza();
  o.entorno = c.entorno;
  ASSERT_TRUE(term.arrancar(o, carpeta.ruta()));
  ASSERT_TRUE(term.esperar(std::string("Linea 1: SALIDA(1,ON);\n\r") + texto_terminado)) << term.pantalla();
  ASSERT_TRUE(terminar());
  const std::string& crudo = term.cruda();
  if (c.colores)
    EXPECT_NE(crudo.find("\033[93mLinea 1: \033[94mSALIDA(1,ON);\n\r\033[0m"), std::string::npos) << crudo;
  else
    EXPECT_EQ(crudo.find('\033'), std::string::npos) << crudo;
}

INSTANTIATE_TEST_SUITE_P(Consola, colores,
                         ::testing::Values(caso_colores{"por_omision", {}, true},
                                           caso_colores{"no_color_vacio", {"NO_COLOR="}, true},
                                           caso_colores{"no_color_puesto", {"NO_COLOR=1"}, false},
                                           caso_colores{"terminal_tonta", {"TERM=dumb"}, false},
                                           caso_colores{"terminal_tonta_y_no_color_vacio", {"TERM=dumb", "NO_COLOR="}, false}),
                         [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
