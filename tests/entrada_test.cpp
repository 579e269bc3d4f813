// The program without a terminal: standard input from /dev/null or a pipe that the
// caller closes. The end of input at the prompt is an empty answer, and a wait for a
// key ends the run as a space would.
#include <gtest/gtest.h>

#include "tests/fallos_apoyo.h"
#include "tests/velko_prueba.h"

namespace {

struct caso_fin_entrada {
  const char* nombre;
  entrada_hijo entrada;
  const char* antes_de_cerrar;  // typed before the input ends
  std::size_t corridas;         // programs run before the end
};
// Shown by name in test listings.
void PrintTo(const caso_fin_entrada& c, std::ostream* os) { *os << c.nombre; }

class fin_de_entrada : public ::testing::TestWithParam<caso_fin_entrada> {};

TEST_P(fin_de_entrada, TerminaComoConRespuestaVacia) {
  const caso_fin_entrada& c = GetParam();
  carpeta_temporal carpeta;
  ASSERT_FALSE(carpeta.ruta().empty());
  carpeta.escribir("prog.vlk", "SALIDA(1,ON);\n");
  opciones_sin_terminal o;
  o.argumentos = {"-com1"};
  o.com[0] = "sim:cargada";
  o.entrada = c.entrada;
  proceso_sin_terminal prog;
  ASSERT_TRUE(prog.arrancar(o, carpeta.ruta()));
  ASSERT_TRUE(prog.esperar(texto_prompt)) << prog.salida();
  prog.escribir(c.antes_de_cerrar);
  prog.cerrar_entrada();
  auto estado = prog.esperar_fin();
  ASSERT_TRUE(estado.has_value()) << "still running after the end of its input\n" << prog.salida();
  EXPECT_EQ(*estado, 0);
  const std::string& s = prog.salida();
  EXPECT_TRUE(s.ends_with(std::string(texto_prompt) + texto_fin)) << s;
  EXPECT_EQ(veces(s, "Linea 1: SALIDA(1,ON);\n\r" + std::string(texto_terminado)), c.corridas) << s;
  EXPECT_EQ(veces(s, "Fin del programa"), 1u) << s;
}

INSTANTIATE_TEST_SUITE_P(
    Entrada, fin_de_entrada,
    ::testing::Values(caso_fin_entrada{"dev_null", entrada_hijo::dev_null, "", 0},
                      caso_fin_entrada{"tuberia_cerrada", entrada_hijo::tuberia, "", 0},
                      caso_fin_entrada{"tras_un_programa", entrada_hijo::tuberia, "prog.vlk\n", 1},
                      caso_fin_entrada{"tras_dos_programas", entrada_hijo::tuberia, "prog.vlk\nprog.vlk\n", 2},
                      // A last line without its line feed is still a name.
                      caso_fin_entrada{"ultima_linea_sin_salto", entrada_hijo::tuberia, "prog.vlk", 1}),
    [](const auto& info) { return std::string(info.param.nombre); });

// Nobody at the keyboard: the prompt of ESPERA(0) stops the run as a space does,
// at once, and a second program still runs to its end.
TEST(sin_terminal, EsperarUnaTeclaInterrumpeLaCorrida) {
  carpeta_temporal carpeta;
  ASSERT_FALSE(carpeta.ruta().empty());
  carpeta.escribir("tecla.vlk", "SALIDA(1,ON);\nESPERA(0);\nSALIDA(2,ON);\n");
  carpeta.escribir("prog.vlk", "SALIDA(3,ON);\n");
  opciones_sin_terminal o;
  o.argumentos = {"-com1", "tecla.vlk"};
  o.com[0] = "sim:cargada";
  proceso_sin_terminal prog;
  ASSERT_TRUE(prog.arrancar(o, carpeta.ruta()));
  ASSERT_TRUE(prog.esperar("Linea 1: SALIDA(1,ON);\n\r"
                           "Linea 2: PULSE UNA TECLA PARA CONTINUAR. ESPACIO PARA ABORTAR\n"
                           " \n\rLinea 2: Programa interrumpido por usuario\n\r"))
      << prog.salida();
  ASSERT_TRUE(prog.esperar(texto_prompt)) << prog.salida();
  prog.escribir("prog.vlk\n\n");
  ASSERT_TRUE(prog.esperar(std::string("Linea 1: SALIDA(3,ON);\n\r") + texto_terminado)) << prog.salida();
  auto estado = prog.esperar_fin();
  ASSERT_TRUE(estado.has_value()) << prog.salida();
  EXPECT_EQ(*estado, 0);
  EXPECT_EQ(prog.salida().find("SALIDA(2,ON)"), std::string::npos) << prog.salida();
  EXPECT_TRUE(prog.salida().ends_with(texto_fin)) << prog.salida();
}

}  // namespace
