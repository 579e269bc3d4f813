// Robot programs run on the simulated board with the server already loaded: the
// port bytes the board receives, the trace lines on the screen, and the keys that
// pause and stop a run.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/velko_prueba.h"

namespace {

std::size_t ocurrencias(const std::string& texto, const std::string& buscado) {
  std::size_t n = 0;
  for (std::size_t p = texto.find(buscado); p != std::string::npos; p = texto.find(buscado, p + 1)) ++n;
  return n;
}

class ejecucion : public prueba_velko {};

TEST_F(ejecucion, ProgramaVacioSoloInicializaLaPlaca) {
  arrancar("NOTA nada que hacer\n\n");
  ASSERT_TRUE(terminar());
  EXPECT_EQ(escrituras_de_puertos(), escrituras_iniciales);
  EXPECT_EQ(salida_de_la_corrida(), std::string(texto_terminado) + "\n\r");
}

struct caso_puertos {
  const char* nombre;
  const char* programa;
  std::vector<escritura> escrituras;  // after the initialisation
  const char* trazas;
};
// Shown by name in test listings.
void PrintTo(const caso_puertos& c, std::ostream* os) { *os << c.nombre; }

class puertos : public prueba_velko, public ::testing::WithParamInterface<caso_puertos> {};

TEST_P(puertos, CadaSentenciaEscribeElByteEnteroDelPuerto) {
  const caso_puertos& c = GetParam();
  arrancar(c.programa, "cargada", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(terminar()) << term.pantalla();
  EXPECT_EQ(escrituras_del_programa(), c.escrituras);
  EXPECT_EQ(salida_de_la_corrida(), std::string(c.trazas) + texto_terminado + "\n\r");
}

INSTANTIATE_TEST_SUITE_P(
    SalidasYMotores, puertos,
    ::testing::Values(
        caso_puertos{"salidas_del_puerto_d", "SALIDA(1,ON);\nSALIDA(2,ON);\nSALIDA(1,OFF);\n",
                     {{0x1008, 0x10}, {0x1008, 0x18}, {0x1008, 0x08}},
                     "Linea 1: SALIDA(1,ON);\n\rLinea 2: SALIDA(2,ON);\n\rLinea 3: SALIDA(1,OFF);\n\r"},
        caso_puertos{"salidas_del_puerto_a", "SALIDA(8,ON);\nSALIDA(4,ON);\n",
                     {{0x1000, 0x80}, {0x1000, 0x88}},
                     "Linea 1: SALIDA(8,ON);\n\rLinea 2: SALIDA(4,ON);\n\r"},
        caso_puertos{"las_ocho_salidas", "SALIDA(1,ON); SALIDA(2,ON); SALIDA(3,ON); SALIDA(4,ON);\n"
                                         "SALIDA(5,ON); SALIDA(6,ON); SALIDA(7,ON); SALIDA(8,ON);\n",
                     {{0x1008, 0x10}, {0x1008, 0x18}, {0x1008, 0x1C}, {0x1000, 0x08},
                      {0x1000, 0x18}, {0x1000, 0x38}, {0x1000, 0x78}, {0x1000, 0xF8}},
                     "Linea 1: SALIDA(1,ON);\n\rLinea 1: SALIDA(2,ON);\n\rLinea 1: SALIDA(3,ON);\n\r"
                     "Linea 1: SALIDA(4,ON);\n\rLinea 2: SALIDA(5,ON);\n\rLinea 2: SALIDA(6,ON);\n\r"
                     "Linea 2: SALIDA(7,ON);\n\rLinea 2: SALIDA(8,ON);\n\r"},
        caso_puertos{"salida_ya_encendida", "SALIDA(3,ON);\nSALIDA(3,ON);\nSALIDA(5,OFF);\n",
                     {{0x1008, 0x04}, {0x1008, 0x04}, {0x1000, 0x00}},
                     "Linea 1: SALIDA(3,ON);\n\rLinea 2: SALIDA(3,ON);\n\rLinea 3: SALIDA(5,OFF);\n\r"},
        caso_puertos{"motor_conserva_el_sentido", "MOTOR(1,DERECHA);\nMOTOR(1,OFF);\nMOTOR(1,IZQUIERDA);\n",
                     {{0x1004, 0x03}, {0x1004, 0x02}, {0x1004, 0x01}},
                     "Linea 1: MOTOR(1,DERECHA)\n\rLinea 2: MOTOR(1,OFF)\n\rLinea 3: MOTOR(1,IZQUIERDA)\n\r"},
        caso_puertos{"dos_motores", "MOTOR(1,IZQUIERDA);\nMOTOR(2,DERECHA);\n",
                     {{0x1004, 0x01}, {0x1004, 0x0D}},
                     "Linea 1: MOTOR(1,IZQUIERDA)\n\rLinea 2: MOTOR(2,DERECHA)\n\r"},
        caso_puertos{"motores_altos", "MOTOR(3,DERECHA);\nMOTOR(4,IZQUIERDA);\nMOTOR(3,OFF);\n",
                     {{0x1004, 0x30}, {0x1004, 0x70}, {0x1004, 0x60}},
                     "Linea 1: MOTOR(3,DERECHA)\n\rLinea 2: MOTOR(4,IZQUIERDA)\n\rLinea 3: MOTOR(3,OFF)\n\r"},
        caso_puertos{"salidas_y_motores_no_se_mezclan", "MOTOR(2,IZQUIERDA);\nSALIDA(2,ON);\nMOTOR(2,OFF);\n",
                     {{0x1004, 0x04}, {0x1008, 0x08}, {0x1004, 0x00}},
                     "Linea 1: MOTOR(2,IZQUIERDA)\n\rLinea 2: SALIDA(2,ON);\n\rLinea 3: MOTOR(2,OFF)\n\r"}),
    [](const auto& info) { return std::string(info.param.nombre); });

struct caso_si {
  const char* nombre;
  const char* entradas;  // port C level, hex
  const char* programa;
  std::vector<escritura> escrituras;
};
// Shown by name in test listings.
void PrintTo(const caso_si& c, std::ostream* os) { *os << c.nombre; }

class condicion : public prueba_velko, public ::testing::WithParamInterface<caso_si> {};

TEST_P(condicion, LasEntradasSonActivasABajo) {
  const caso_si& c = GetParam();
  arrancar(c.programa, std::string("cargada,entradas=") + c.entradas, {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(terminar()) << term.pantalla();
  EXPECT_EQ(escrituras_del_programa(), c.escrituras);
  // SI itself prints nothing, whether or not its body runs.
  std::string salida = salida_de_la_corrida();
  EXPECT_EQ(salida.find("SI"), std::string::npos) << salida;
  EXPECT_EQ(salida.find("ENTRADA"), std::string::npos) << salida;
}

INSTANTIATE_TEST_SUITE_P(
    Si, condicion,
    ::testing::Values(
        caso_si{"on_con_el_bit_a_cero", "FB", "SI ENTRADA(3,ON) SALIDA(1,ON);\n", {{0x1008, 0x10}}},
        caso_si{"on_con_el_bit_a_uno", "FF", "SI ENTRADA(3,ON) SALIDA(1,ON);\n", {}},
        caso_si{"off_con_el_bit_a_uno", "FF", "SI ENTRADA(3,OFF) SALIDA(1,ON);\n", {{0x1008, 0x10}}},
        caso_si{"off_con_el_bit_a_cero", "FB", "SI ENTRADA(3,OFF) SALIDA(1,ON);\n", {}},
        caso_si{"otro_bit_no_cuenta", "FE", "SI ENTRADA(3,ON) SALIDA(1,ON);\nSI ENTRADA(1,ON) SALIDA(2,ON);\n",
                {{0x1008, 0x08}}},
        caso_si{"entrada_ocho", "7F", "SI ENTRADA(8,ON) {\nSALIDA(8,ON);\nMOTOR(4,DERECHA);\n}\nSI ENTRADA(7,ON) SALIDA(1,ON);\n",
                {{0x1000, 0x80}, {0x1004, 0xC0}}},
        caso_si{"anidadas", "00", "SI ENTRADA(1,ON) SI ENTRADA(2,ON) SI ENTRADA(3,OFF) SALIDA(1,ON);\nSALIDA(2,ON);\n",
                {{0x1008, 0x08}}}),
    [](const auto& info) { return std::string(info.param.nombre); });

struct caso_repite {
  const char* nombre;
  const char* programa;
  std::size_t trazas;  // SALIDA trace lines
  std::size_t escrituras;
};
// Shown by name in test listings.
void PrintTo(const caso_repite& c, std::ostream* os) { *os << c.nombre; }

class repite : public prueba_velko, public ::testing::WithParamInterface<caso_repite> {};

TEST_P(repite, CuentaLasPasadas) {
  const caso_repite& c = GetParam();
  arrancar(c.programa, "cargada", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(terminar()) << term.pantalla();
  EXPECT_EQ(ocurrencias(salida_de_la_corrida(), "SALIDA("), c.trazas);
  EXPECT_EQ(escrituras_del_programa().size(), c.escrituras);
}

INSTANTIATE_TEST_SUITE_P(
    Repite, repite,
    ::testing::Values(caso_repite{"tres", "REPITE(3) SALIDA(1,ON);\n", 3, 3},
                      caso_repite{"uno", "REPITE(1) { SALIDA(1,ON); SALIDA(1,OFF); }\n", 2, 2},
                      caso_repite{"cuerpo_vacio", "REPITE(5) { }\nSALIDA(2,ON);\n", 1, 1},
                      caso_repite{"cuerpo_ausente", "SALIDA(1,ON);\nREPITE(3)\n", 1, 1},
                      // The inner REPITE runs its full count on every pass of the outer one.
                      caso_repite{"anidado", "REPITE(2) REPITE(3) SALIDA(1,ON);\n", 6, 6},
                      caso_repite{"anidado_en_bloques", "REPITE(3) {\nSALIDA(1,ON);\nREPITE(2) {\nSALIDA(2,ON);\n}\n}\n", 9, 9},
                      caso_repite{"tres_niveles", "REPITE(2) REPITE(2) REPITE(2) { SALIDA(3,ON); SALIDA(3,OFF); }\n", 16, 16}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(ejecucion, RepiteCeroParaConEspacio) {
  arrancar("REPITE(0) {\nSALIDA(1,ON);\nSALIDA(1,OFF);\n}\n", "cargada", {"-com1", "prog.vlk"}, true);
  // Several passes first: the loop does not end by itself.
  ASSERT_TRUE(term.esperar("Linea 3: SALIDA(1,OFF);\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar("Linea 3: SALIDA(1,OFF);\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar("Linea 3: SALIDA(1,OFF);\n\r")) << term.pantalla();
  term.escribir(" ");
  ASSERT_TRUE(term.esperar("Programa interrumpido por usuario\n\r")) << term.pantalla();
  ASSERT_TRUE(terminar());
  std::string p = term.pantalla();
  // The REPITE's own line or the line of the last statement run inside it.
  bool linea_valida = false;
  for (const char* n : {"2", "3", "4"})
    linea_valida |= p.find(std::string(" \n\rLinea ") + n + ": Programa interrumpido por usuario\n\r") != std::string::npos;
  EXPECT_TRUE(linea_valida) << p;
  EXPECT_EQ(p.find("Programa terminado"), std::string::npos);
}

TEST_F(ejecucion, RepiteCeroConCuerpoVacioParaConEspacio) {
  arrancar("SALIDA(1,ON);\nREPITE(0) { }\nSALIDA(2,ON);\n", "cargada", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar("Linea 1: SALIDA(1,ON);\n\r")) << term.pantalla();
  term.leer_durante(300ms);
  term.escribir(" ");
  ASSERT_TRUE(term.esperar(" \n\rLinea 2: Programa interrumpido por usuario\n\r")) << term.pantalla();
  ASSERT_TRUE(terminar());
  EXPECT_EQ(term.pantalla().find("SALIDA(2"), std::string::npos);
}

TEST_F(ejecucion, EsperaDuraSusDecimas) {
  arrancar("SALIDA(1,ON);\nESPERA(10);\nSALIDA(1,OFF);\n", "cargada", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(terminar());
  EXPECT_EQ(salida_de_la_corrida(),
            std::string("Linea 1: SALIDA(1,ON);\n\rLinea 2: ESPERA(10);\n\rLinea 3: SALIDA(1,OFF);\n\r") + texto_terminado + "\n\r");
  std::vector<double> t;
  for (const auto& e : eventos())
    if (e.ev == "write" && e.addr == 0x1008 && e.val == 0x10) t.push_back(e.t);
  double apagado = -1;
  for (const auto& e : eventos())
    if (e.ev == "write" && e.addr == 0x1008 && e.val == 0x00 && !t.empty() && e.t > t.front()) apagado = e.t;
  ASSERT_EQ(t.size(), 1u);
  ASSERT_GT(apagado, 0);
  // Ten steps of 100 ms, plus whatever a loaded machine adds.
  EXPECT_GE(apagado - t.front(), 1.0);
  EXPECT_LT(apagado - t.front(), 4.0);
}

struct caso_pausa {
  const char* nombre;
  const char* tecla_pausa;
  const char* tecla_siguiente;
  bool sigue;
};
// Shown by name in test listings.
void PrintTo(const caso_pausa& c, std::ostream* os) { *os << c.nombre; }

class pausa : public prueba_velko, public ::testing::WithParamInterface<caso_pausa> {};

TEST_P(pausa, PDetieneHastaLaSiguienteTecla) {
  const caso_pausa& c = GetParam();
  arrancar("SALIDA(1,ON);\nESPERA(5);\nSALIDA(2,ON);\n", "cargada", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar("Linea 2: ESPERA(5);\n\r")) << term.pantalla();
  term.escribir(c.tecla_pausa);
  ASSERT_TRUE(term.esperar("PROGRAMA PARADO. Pulse una tecla para continuar\n")) << term.pantalla();
  // Well past the rest of the wait: the pause holds the run.
  term.leer_durante(1500ms);
  EXPECT_EQ(term.pantalla().find("SALIDA(2"), std::string::npos);
  term.escribir(c.tecla_siguiente);
  if (c.sigue) {
    ASSERT_TRUE(term.esperar(std::string("Linea 3: SALIDA(2,ON);\n\r") + texto_terminado)) << term.pantalla();
  } else {
    ASSERT_TRUE(term.esperar(" \n\rLinea 2: Programa interrumpido por usuario\n\r")) << term.pantalla();
  }
  ASSERT_TRUE(terminar());
  std::vector<std::uint16_t> esperadas = {0x10};
  if (c.sigue) esperadas.push_back(0x18);
  EXPECT_EQ(valores_en(escrituras_del_programa(), 0x1008), esperadas);
}

INSTANTIATE_TEST_SUITE_P(Pausa, pausa,
                         ::testing::Values(caso_pausa{"mayuscula_y_sigue", "P", "x", true},
                                           caso_pausa{"minuscula_y_sigue", "p", "P", true},
                                           caso_pausa{"espacio_en_pausa_para", "P", " ", false}),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(ejecucion, OtraTeclaDuranteLaCorridaSeIgnora) {
  arrancar("ESPERA(5);\nSALIDA(2,ON);\n", "cargada", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar("Linea 1: ESPERA(5);\n\r")) << term.pantalla();
  term.escribir("x");
  ASSERT_TRUE(term.esperar(std::string("Linea 2: SALIDA(2,ON);\n\r") + texto_terminado)) << term.pantalla();
  ASSERT_TRUE(terminar());
}

TEST_F(ejecucion, EspacioDuranteEsperaParaEnSuLinea) {
  arrancar("SALIDA(1,ON);\nESPERA(50);\nSALIDA(2,ON);\n", "cargada", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar("Linea 2: ESPERA(50);\n\r")) << term.pantalla();
  term.escribir(" ");
  ASSERT_TRUE(term.esperar(" \n\rLinea 2: Programa interrumpido por usuario\n\r", 3s)) << term.pantalla();
  ASSERT_TRUE(terminar());
}

struct caso_espera_cero {
  const char* nombre;
  const char* tecla;
  bool sigue;
};
// Shown by name in test listings.
void PrintTo(const caso_espera_cero& c, std::ostream* os) { *os << c.nombre; }

class espera_cero : public prueba_velko, public ::testing::WithParamInterface<caso_espera_cero> {};

TEST_P(espera_cero, PideUnaTeclaSinPlegarla) {
  const caso_espera_cero& c = GetParam();
  arrancar("SALIDA(1,ON);\nESPERA(0);\nSALIDA(2,ON);\n", "cargada", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar("Linea 1: SALIDA(1,ON);\n\rLinea 2: PULSE UNA TECLA PARA CONTINUAR. ESPACIO PARA ABORTAR\n")) << term.pantalla();
  term.leer_durante(200ms);
  EXPECT_EQ(term.pantalla().find("SALIDA(2"), std::string::npos);
  term.escribir(c.tecla);
  if (c.sigue)
    ASSERT_TRUE(term.esperar(std::string("Linea 3: SALIDA(2,ON);\n\r") + texto_terminado)) << term.pantalla();
  else
    ASSERT_TRUE(term.esperar(" \n\rLinea 2: Programa interrumpido por usuario\n\r")) << term.pantalla();
  ASSERT_TRUE(terminar());
  // No ESPERA trace for a wait for a key, and no pause for "p".
  EXPECT_EQ(term.pantalla().find("ESPERA(0)"), std::string::npos);
  EXPECT_EQ(term.pantalla().find("PROGRAMA PARADO"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EsperaCero, espera_cero,
                         ::testing::Values(caso_espera_cero{"enter", "\r", true}, caso_espera_cero{"p", "p", true},
                                           caso_espera_cero{"P", "P", true}, caso_espera_cero{"espacio", " ", false}),
                         [](const auto& info) { return std::string(info.param.nombre); });

TEST_F(ejecucion, TrazasEnSusColores) {
  arrancar("SALIDA(1,ON);\nMOTOR(2,IZQUIERDA);\nESPERA(1);\n");
  ASSERT_TRUE(terminar());
  const std::string& crudo = term.cruda();
  for (const char* esperado : {"\033[93mLinea 1: \033[94mSALIDA(1,ON);\n\r\033[0m",
                               "\033[93mLinea 2: \033[96mMOTOR(2,IZQUIERDA)\n\r\033[0m",
                               "\033[93mLinea 3: \033[92mESPERA(1);\n\r\033[0m"}) {
    SCOPED_TRACE(esperado);
    EXPECT_NE(crudo.find(esperado), std::string::npos);
  }
}

TEST_F(ejecucion, SinColoresConNoColor) {
  arrancar("SALIDA(1,ON);\n", "cargada", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(terminar());
  EXPECT_EQ(term.cruda().find('\033'), std::string::npos);
}

// Without a terminal nobody can answer a wait for a key: the run stops as a space would.
TEST_F(ejecucion, SinTerminalLaEsperaDeTeclaPara) {
  carpeta.escribir("prog.vlk", "SALIDA(1,ON);\nESPERA(0);\nSALIDA(2,ON);\n");
  std::string orden = "cd '" + carpeta.ruta().string() + "' && env -u NO_COLOR INTVELKO_COM1=sim:cargada,traza=" +
                      ruta_traza() + " INTVELKO_COM2=sim:apagada INTVELKO_COM3=sim:apagada INTVELKO_COM4=sim:apagada '" +
                      INTVELKO_BIN + "' -com1 prog.vlk </dev/null 2>&1";
  FILE* f = popen(orden.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string salida;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) salida.append(buf, n);
  int estado = pclose(f);
  EXPECT_EQ(estado, 0);
  EXPECT_NE(salida.find("Linea 2: PULSE UNA TECLA PARA CONTINUAR. ESPACIO PARA ABORTAR\n \n\rLinea 2: Programa interrumpido por usuario\n\r"),
            std::string::npos)
      << salida;
  EXPECT_EQ(salida.find('\033'), std::string::npos) << "no colours when the output is not a terminal";
  EXPECT_TRUE(salida.ends_with(texto_fin)) << salida;
  EXPECT_EQ(valores_en(escrituras_del_programa(), 0x1008), std::vector<std::uint16_t>{0x10});
}

}  // namespace

namespace {

// Line numbers past 65535 print as themselves in the trace and in the run's error line.
TEST_F(ejecucion, LineasAltasEnLaTraza) {
  arrancar(std::string(70000, '\n') + "SALIDA(1,ON);\nESPERA(0);\n", "cargada", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar("Linea 70001: SALIDA(1,ON);\n\rLinea 70002: PULSE UNA TECLA PARA CONTINUAR. ESPACIO PARA ABORTAR\n"))
      << term.pantalla();
  term.escribir(" ");
  ASSERT_TRUE(term.esperar(" \n\rLinea 70002: Programa interrumpido por usuario\n\r")) << term.pantalla();
  ASSERT_TRUE(terminar());
}

}  // namespace
