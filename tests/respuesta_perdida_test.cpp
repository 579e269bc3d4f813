// SI reads port C from a board played on a pseudo-terminal: a reply that never
// comes stops the run as a lost board does, and the body is not run on it.
#include <gtest/gtest.h>

#include "tests/fallos_apoyo.h"
#include "tests/velko_prueba.h"

namespace {

struct caso_lectura {
  const char* nombre;
  std::uint8_t entradas;  // port C as the board reads it
  unsigned perdidas;      // read replies left out
  const char* informe;    // how the run ends
  bool cuerpo;            // SALIDA(2,ON) ran
};
// Shown by name in test listings.
void PrintTo(const caso_lectura& c, std::ostream* os) { *os << c.nombre; }

class lectura_si : public ::testing::TestWithParam<caso_lectura> {};

TEST_P(lectura_si, ElCuerpoCorreSoloSiLaLecturaLlegoYDiceOn) {
  const caso_lectura& c = GetParam();
  corrida_pty corrida;
  corrida.placa.fijar_entradas(c.entradas);
  corrida.placa.perder_lecturas(c.perdidas);
  ASSERT_TRUE(corrida.arrancar("SI ENTRADA(1,ON) SALIDA(2,ON);\n"));
  placa_pty& placa = corrida.placa;
  terminal& term = corrida.term;
  ASSERT_TRUE(term.esperar(texto_ejecutando)) << term.pantalla();
  ASSERT_TRUE(term.esperar(c.informe)) << term.pantalla();
  ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
  term.linea("");
  auto estado = term.esperar_fin();
  ASSERT_TRUE(estado.has_value()) << term.pantalla();
  EXPECT_EQ(*estado, 0);

  std::string p = term.pantalla();
  EXPECT_EQ(p.find("SALIDA(2,ON);") != std::string::npos, c.cuerpo) << p;
  EXPECT_EQ(placa.lecturas(), 1u);
  const unsigned esperadas = static_cast<unsigned>(escrituras_iniciales.size()) + (c.cuerpo ? 1 : 0);
  EXPECT_TRUE(placa.esperar_escrituras(esperadas)) << placa.escrituras();
  EXPECT_EQ(placa.escrituras(), esperadas);
}

INSTANTIATE_TEST_SUITE_P(
    PlacaPty, lectura_si,
    ::testing::Values(
        caso_lectura{"suelta", 0xFF, 0, texto_terminado, false},
        caso_lectura{"pulsada", 0xFE, 0, "Linea 1: SALIDA(2,ON);\n\r\n\rPrograma terminado\n\n\r", true},
        caso_lectura{"suelta_y_la_respuesta_perdida", 0xFF, 1, " \n\rLinea 1: RESET de la placa VELKO\n\r", false},
        caso_lectura{"pulsada_y_la_respuesta_perdida", 0xFE, 1, " \n\rLinea 1: RESET de la placa VELKO\n\r", false}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
