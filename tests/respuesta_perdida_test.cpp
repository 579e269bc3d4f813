// SI reads port C from a board played on a pseudo-terminal: a reply that never
// comes, or one that brings a byte more than the one asked for, stops the run as a
// lost board does, and the body is not run on it.
#include <gtest/gtest.h>

#include "tests/fallos_apoyo.h"
#include "tests/velko_prueba.h"

namespace {

struct caso_lectura {
  const char* nombre;
  std::uint8_t entradas;  // port C as the board reads it
  unsigned perdidas;      // read replies left out
  int suelto;             // a stray byte beside the reply (-1: none)
  placa_pty::lado lado;   // ahead of the reply or behind it
  int separacion_ms;      // how far from the reply
  const char* informe;    // how the run ends
  bool cuerpo;            // SALIDA(2,ON) ran
};
// Shown by name in test listings.
void PrintTo(const caso_lectura& c, std::ostream* os) { *os << c.nombre; }

constexpr placa_pty::lado delante = placa_pty::lado::delante;
constexpr placa_pty::lado detras = placa_pty::lado::detras;
constexpr const char* texto_reset_linea_1 = " \n\rLinea 1: RESET de la placa VELKO\n\r";

class lectura_si : public ::testing::TestWithParam<caso_lectura> {};

TEST_P(lectura_si, ElCuerpoCorreSoloSiLaLecturaLlegoYDiceOn) {
  const caso_lectura& c = GetParam();
  corrida_pty corrida;
  corrida.placa.fijar_entradas(c.entradas);
  corrida.placa.perder_lecturas(c.perdidas);
  if (c.suelto >= 0)
    corrida.placa.byte_de_mas(1, static_cast<std::uint8_t>(c.suelto), c.lado, std::chrono::milliseconds(c.separacion_ms));
  // The body on a line of its own: a run stopped before it names line 2, one stopped
  // at the read line 1.
  ASSERT_TRUE(corrida.arrancar("SI ENTRADA(1,ON)\nSALIDA(2,ON);\n"));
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
        caso_lectura{"suelta", 0xFF, 0, -1, delante, 0, texto_terminado, false},
        caso_lectura{"pulsada", 0xFE, 0, -1, delante, 0, "Linea 2: SALIDA(2,ON);\n\r\n\rPrograma terminado\n\n\r", true},
        caso_lectura{"suelta_y_la_respuesta_perdida", 0xFF, 1, -1, delante, 0, texto_reset_linea_1, false},
        caso_lectura{"pulsada_y_la_respuesta_perdida", 0xFE, 1, -1, delante, 0, texto_reset_linea_1, false},
        // A reply is one byte: a stray one beside it, whatever it says, fails the read.
        caso_lectura{"suelta_tras_un_byte_pulsado", 0xFF, 0, 0x00, delante, 0, texto_reset_linea_1, false},
        caso_lectura{"pulsada_tras_un_byte_suelto", 0xFE, 0, 0xFF, delante, 0, texto_reset_linea_1, false},
        caso_lectura{"pulsada_tras_un_byte_igual", 0xFE, 0, 0xFE, delante, 0, texto_reset_linea_1, false},
        caso_lectura{"suelta_2_ms_tras_un_byte_pulsado", 0xFF, 0, 0x00, delante, 2, texto_reset_linea_1, false},
        caso_lectura{"pulsada_y_un_byte_2_ms_despues", 0xFE, 0, 0x00, detras, 2, texto_reset_linea_1, false}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
