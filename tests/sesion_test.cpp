// The program loop as a user meets it: the prompt, a missing file (or one that is no
// file), a program with a syntax error, and standard input ending at the prompt.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/velko_prueba.h"

namespace {

class sesion : public prueba_velko {};

TEST_F(sesion, EnterEnElPrimerPromptTermina) {
  arrancar("", "cargada", {"-com1"}, true);
  ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
  term.linea("");
  auto estado = term.esperar_fin();
  ASSERT_TRUE(estado.has_value());
  EXPECT_EQ(*estado, 0);
  EXPECT_TRUE(term.pantalla().ends_with(texto_fin)) << term.pantalla();
}

TEST_F(sesion, ElNombreDelPromptSeEjecutaYElSiguientePromptVuelve) {
  arrancar("SALIDA(1,ON);\n", "cargada", {"-com1"}, true);
  ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
  term.linea("prog.vlk");
  ASSERT_TRUE(term.esperar("LEYENDO PROGRAMA: prog.vlk\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar("ANALIZANDO PROGRAMA........OK!\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar(texto_ejecutando)) << term.pantalla();
  ASSERT_TRUE(term.esperar("Linea 1: SALIDA(1,ON);\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar(texto_terminado)) << term.pantalla();
  EXPECT_TRUE(terminar());
}

// A name that is no program file: nothing is analysed, and the prompt comes back. A
// FIFO nobody writes to is refused at once, not waited on; a device is no program.
TEST_F(sesion, LoQueNoSePuedeCargar) {
  arrancar("", "cargada", {"-com1"}, true);
  std::filesystem::create_directory(carpeta.ruta() / "carpeta.vlk");
  ASSERT_EQ(mkfifo((carpeta.ruta() / "tuberia.vlk").c_str(), 0600), 0);
  for (const char* nombre : {"noexiste.vlk", "carpeta.vlk", "tuberia.vlk", "/dev/null"}) {
    SCOPED_TRACE(nombre);
    ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
    term.linea(nombre);
    ASSERT_TRUE(term.esperar(std::string("LEYENDO PROGRAMA: ") + nombre + "\n\rError!: No se puede cargar el programa\n\r"))
        << term.pantalla();
  }
  EXPECT_EQ(term.pantalla().find("ANALIZANDO"), std::string::npos) << term.pantalla();
  EXPECT_TRUE(terminar());
}

// A program and a world saved as "UTF-8 with BOM": the mark at the start of each is
// skipped, and the program runs in the world.
TEST_F(sesion, MarcaDeOrdenAlPrincipioDelProgramaYDelMundo) {
  const std::string bom = "\xEF\xBB\xBF";
  carpeta.escribir("sala.mundo", bom + "suelo 100 100\r\ninicio 50 50 0\r\nmotor izquierda 1 DERECHA\r\n");
  arrancar(bom + "SALIDA(1,ON);\r\n", "cargada,mundo=" + (carpeta.ruta() / "sala.mundo").string(),
           {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar("ANALIZANDO PROGRAMA........OK!\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar(std::string("Linea 1: SALIDA(1,ON);\n\r") + texto_terminado)) << term.pantalla();
  EXPECT_TRUE(terminar());
  EXPECT_EQ(valores_en(escrituras_del_programa(), 0x1008), std::vector<std::uint16_t>{0x10});
}

struct caso_error {
  const char* nombre;
  const char* programa;
  const char* informe;
};
// Shown by name in test listings.
void PrintTo(const caso_error& c, std::ostream* os) { *os << c.nombre; }

// Far past the 65535th line.
const std::string sintaxis_lejana = std::string(70000, '\n') + "SALIDA(2 ON);\n";
const std::string rango_lejano = std::string(70000, '\n') + "SALIDA(9,ON);\n";

class error_de_analisis : public prueba_velko, public ::testing::WithParamInterface<caso_error> {};

TEST_P(error_de_analisis, SeInformaConSuLineaYNadaSeEjecuta) {
  const caso_error& c = GetParam();
  arrancar(c.programa, "cargada", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar(std::string("ANALIZANDO PROGRAMA........") + c.informe)) << term.pantalla();
  ASSERT_TRUE(terminar());
  EXPECT_EQ(term.pantalla().find("EJECUTANDO"), std::string::npos);
  // The board is not initialised for a program that did not pass the analysis.
  EXPECT_TRUE(escrituras_de_puertos().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Analisis, error_de_analisis,
    ::testing::Values(
        caso_error{"sintaxis", "SALIDA(1,ON);\n\nSALIDA(2 ON);\n", "\n\rError en linea 3!! Sentencia SALIDA: Se esperaba ','\n\r"},
        caso_error{"instruccion_desconocida", "NOTA bien\nSALTA(1);\n", "\n\rError en linea 2!! Instruccion desconocida\n\r"},
        caso_error{"salida_fuera_de_rango", "SALIDA(9,ON);\n", "\n\rError en linea 1!! Sentencia SALIDA: Numero de salida incorrecta\n\r"},
        caso_error{"sintaxis_en_la_linea_70001", sintaxis_lejana.c_str(),
                   "\n\rError en linea 70001!! Sentencia SALIDA: Se esperaba ','\n\r"},
        caso_error{"rango_en_la_linea_70001", rango_lejano.c_str(),
                   "\n\rError en linea 70001!! Sentencia SALIDA: Numero de salida incorrecta\n\r"}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(sesion, FinDeEntradaEnElPromptTermina) {
  arrancar("", "cargada", {"-com1"}, true);
  ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
  term.fin_entrada();
  auto estado = term.esperar_fin();
  ASSERT_TRUE(estado.has_value());
  EXPECT_EQ(*estado, 0);
  EXPECT_TRUE(term.pantalla().ends_with(texto_fin)) << term.pantalla();
}

}  // namespace

namespace {

// The bytes of the last port write are on the line when the prompt shows; ending
// the program at once must not lose them.
TEST_F(sesion, LaUltimaEscrituraLlegaAunqueSeTermineEnSeguida) {
  arrancar("SALIDA(1,ON);\n", "cargada", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
  term.linea("");
  auto estado = term.esperar_fin();
  ASSERT_TRUE(estado.has_value());
  EXPECT_EQ(*estado, 0);
  EXPECT_EQ(valores_en(escrituras_del_programa(), 0x1008), std::vector<std::uint16_t>{0x10});
}

}  // namespace
