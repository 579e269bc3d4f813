// The simulated board misbehaving on a timed scenario: reset in the middle of the
// download, switched off and on between two programs, noise while the start-up's
// alive query waits, and a reset (a BREAK on the line) in the middle of a run.
#include <gtest/gtest.h>

#include "tests/fallos_apoyo.h"
#include "tests/velko_prueba.h"

namespace {

const std::string escala = "0%     50%   100%\n\r";


std::vector<double> instantes(const std::vector<evento_traza>& ev, const std::string& tipo, long val = -1) {
  std::vector<double> t;
  for (const auto& e : ev)
    if (e.ev == tipo && (val < 0 || e.val == val)) t.push_back(e.t);
  return t;
}

class escenario : public prueba_velko {
 protected:
  std::string guion(const std::string& texto) const {
    return "guion=" + carpeta.escribir("guion.txt", texto);
  }

  // Waits until the board's trace holds `n` events of a kind.
  bool esperar_en_traza(const std::string& tipo, long val, std::size_t n, std::chrono::milliseconds plazo) {
    auto fin = std::chrono::steady_clock::now() + plazo;
    while (std::chrono::steady_clock::now() < fin) {
      if (instantes(eventos(), tipo, val).size() >= n) return true;
      term.leer_durante(50ms);
    }
    return false;
  }
};

// The reset must fall inside the download, whose start depends on the machine: an
// attempt that misses it is tried again with the reset moved to the middle of the
// download as the trace timed it.
TEST(escenario_carga, ResetDuranteLaCargaYLuegoRecargaYEjecuta) {
  int ms = 1400;
  for (int intento = 0; intento < 4; ++intento) {
    SCOPED_TRACE("reset at " + std::to_string(ms) + " ms");
    carpeta_temporal carpeta;
    ASSERT_FALSE(carpeta.ruta().empty());
    carpeta.escribir("prog.vlk", "SALIDA(1,ON);\n");
    std::string traza = (carpeta.ruta() / "traza.jsonl").string();
    opciones_programa o;
    o.argumentos = {"-com1", "prog.vlk"};
    o.com[0] = "sim:velocidad=max,guion=" + carpeta.escribir("guion.txt", std::to_string(ms) + " reset\n") + ",traza=" + traza;
    o.sin_color = true;
    terminal term;
    ASSERT_TRUE(term.arrancar(o, carpeta.ruta()));
    ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
    term.linea("");
    ASSERT_TRUE(term.esperar_fin().has_value());
    std::string p = term.pantalla();
    auto ev = leer_traza(traza);
    std::size_t primera_barra = p.find(escala + barra_vacia);
    ASSERT_NE(primera_barra, std::string::npos) << p;
    std::size_t ok = p.find(" OK!!");
    std::size_t fallo = p.find(texto_fallo_carga);
    if (fallo == std::string::npos || (ok != std::string::npos && ok < fallo)) {
      auto arranques = instantes(ev, "boot", 0xFF);
      ASSERT_FALSE(arranques.empty()) << p;
      ms = static_cast<int>(arranques.front() * 1000) + 300;
      continue;
    }
    // A bar partly filled, then the failure line under it.
    std::size_t tras_barra = primera_barra + escala.size() + barra_vacia.size();
    std::string bloques = p.substr(tras_barra, fallo - tras_barra);
    std::size_t n = veces(bloques, "\u2588");
    EXPECT_EQ(bloques, repetir("\u2588", static_cast<int>(n))) << p;
    EXPECT_GT(n, 0u) << p;
    EXPECT_LT(n, 16u) << p;
    // The start-up before the named file finds no server, loads it again and runs the program.
    std::size_t recarga = p.find("RESET DE LA TARJETA VELKO\n\rCARGANDO SOFTWARE\n\r\n\r" + escala + barra_vacia,
                                 fallo + texto_fallo_carga.size());
    ASSERT_NE(recarga, std::string::npos) << p;
    EXPECT_EQ(recarga, fallo + texto_fallo_carga.size()) << p;
    std::size_t ok_recarga = p.find(" OK!!\n\n\rLEYENDO PROGRAMA: prog.vlk\n\r", recarga);
    ASSERT_NE(ok_recarga, std::string::npos) << p;
    EXPECT_NE(p.find(std::string(texto_ejecutando) + "Linea 1: SALIDA(1,ON);\n\r" + texto_terminado, ok_recarga),
              std::string::npos)
        << p;
    // Two downloads began (the first one cut short), and the run wrote its output.
    EXPECT_GE(instantes(ev, "boot", 0xFF).size(), 2u);
    auto w = escrituras_puertos(ev);
    ASSERT_GE(w.size(), escrituras_iniciales.size() + 1);
    EXPECT_EQ(std::vector<escritura>(w.end() - 8, w.end() - 1), escrituras_iniciales);
    EXPECT_EQ(w.back(), (escritura{0x1008, 0x10}));
    return;
  }
  FAIL() << "the reset never fell inside the download";
}

struct caso_encendido {
  const char* nombre;
  const char* opciones;   // of the board at the start
  const char* guion;      // its power events
  std::size_t encendidos; // "power" 1 events when the scenario is over, the start included
  std::vector<std::string> argumentos;
  const char* primera_vez;  // what the start shows before the prompt
};
// Shown by name in test listings.
void PrintTo(const caso_encendido& c, std::ostream* os) { *os << c.nombre; }

class encendido : public escenario, public ::testing::WithParamInterface<caso_encendido> {};

TEST_P(encendido, ElSiguienteProgramaRecargaYEjecuta) {
  const caso_encendido& c = GetParam();
  arrancar("SALIDA(1,ON);\n", std::string(c.opciones) + guion(c.guion), c.argumentos, true);
  ASSERT_TRUE(term.esperar(std::string(c.primera_vez) + "\n\r" + texto_prompt)) << term.pantalla();
  EXPECT_EQ(term.pantalla().find("RESET DE LA TARJETA"), std::string::npos) << term.pantalla();
  // The board is on again, with nothing in its RAM, before the next name is given.
  ASSERT_TRUE(esperar_en_traza("power", 1, c.encendidos, 20s)) << term.pantalla();
  term.linea("prog.vlk");
  ASSERT_TRUE(term.esperar("RESET DE LA TARJETA VELKO\n\rCARGANDO SOFTWARE\n\r\n\r" + escala + barra_vacia)) << term.pantalla();
  ASSERT_TRUE(term.esperar(" OK!!\n\n\rLEYENDO PROGRAMA: prog.vlk\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar(std::string("Linea 1: SALIDA(1,ON);\n\r") + texto_terminado)) << term.pantalla();
  ASSERT_TRUE(terminar());
  auto ev = eventos();
  // The download came after the board came back.
  auto encendidos = instantes(ev, "power", 1);
  auto arranques = instantes(ev, "boot", 0xFF);
  ASSERT_FALSE(arranques.empty());
  EXPECT_GT(arranques.back(), encendidos.back());
  EXPECT_EQ(valores_en(escrituras_del_programa(), 0x1008).back(), 0x10);
}

INSTANTIATE_TEST_SUITE_P(
    escenario, encendido,
    ::testing::Values(caso_encendido{"apagada_y_encendida_entre_programas", "cargada,", "3000 apagar\n4000 encender\n", 2,
                                     {"-com1", "prog.vlk"}, "Linea 1: SALIDA(1,ON);\n\r\n\rPrograma terminado\n\n\r"},
                      caso_encendido{"encendida_despues_del_arranque", "apagada,", "2500 encender\n", 1, {"-com1"},
                                     "PUERTO: COM1\n\n\rTarjeta VELKO no detectada en com1\n\r"}),
    [](const auto& info) { return std::string(info.param.nombre); });

// A cold board answers nothing to the alive query, so the start-up waits for the
// answer; stray bytes the board sends then end that wait, and the start-up goes on
// to the reset and the download as without them.
TEST_F(escenario, RuidoMientrasEsperaLaRespuestaDeVida) {
  arrancar("SALIDA(1,ON);\n", "velocidad=max," + guion("100 ruido 55\n150 ruido 00\n200 ruido 4A\n"), {"-com1", "prog.vlk"},
           true);
  ASSERT_TRUE(term.esperar(std::string("PUERTO: COM1\n\n\rRESET DE LA TARJETA VELKO\n\r"))) << term.pantalla();
  ASSERT_TRUE(term.esperar(repetir("\u2588", 16) + " OK!!\n\n\rLEYENDO PROGRAMA: prog.vlk\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar(std::string("Linea 1: SALIDA(1,ON);\n\r") + texto_terminado)) << term.pantalla();
  ASSERT_TRUE(terminar());
  auto ev = eventos();
  // The first reset came before the alive query's own time-out (275 ms at least):
  // the noise fell inside its wait.
  auto resets = instantes(ev, "reset");
  ASSERT_FALSE(resets.empty());
  EXPECT_GE(resets.front(), 0.1);
  EXPECT_LT(resets.front(), 0.27);
  EXPECT_EQ(instantes(ev, "boot").size(), 1u);
  EXPECT_EQ(valores_en(escrituras_del_programa(), 0x1008), std::vector<std::uint16_t>{0x10});
}

// A reset while an ESPERA runs: the wait itself asks nothing of the board, so the
// run stops at the alive check before the next statement, on the ESPERA's line, and
// the statement after it never reaches the board.
TEST_F(escenario, ResetDuranteUnaEsperaParaEnSuLinea) {
  arrancar("SALIDA(1,ON);\nESPERA(30);\nSALIDA(2,ON);\n", "cargada,velocidad=max," + guion("1500 reset\n"), {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar("Linea 1: SALIDA(1,ON);\n\rLinea 2: ESPERA(30);\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar(std::string(" \n\rLinea 2: RESET de la placa VELKO\n\r\n\r") + texto_prompt)) << term.pantalla();
  ASSERT_TRUE(terminar());
  EXPECT_EQ(term.pantalla().find("SALIDA(2,ON)"), std::string::npos) << term.pantalla();
  auto ev = eventos();
  // The board was reset once, by the scenario, and said so with a BREAK.
  auto resets = instantes(ev, "reset");
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_NEAR(resets.front(), 1.5, 0.2);
  EXPECT_FALSE(instantes(ev, "break").empty());
  EXPECT_EQ(valores_en(escrituras_del_programa(), 0x1008), std::vector<std::uint16_t>{0x10});
}

}  // namespace
