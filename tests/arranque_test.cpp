// Board start-up as the user sees it: a cold board loaded with the progress bar, a
// board that is not there, and a board reset, switched off or noisy during a run.
#include <gtest/gtest.h>

#include "tests/velko_prueba.h"

namespace {

std::size_t ocurrencias(const std::string& texto, const std::string& buscado) {
  std::size_t n = 0;
  for (std::size_t p = texto.find(buscado); p != std::string::npos; p = texto.find(buscado, p + 1)) ++n;
  return n;
}

// The whole download as printed, from the reset line to the end of the full bar.
const std::string carga_completa = "RESET DE LA TARJETA VELKO\n\rCARGANDO SOFTWARE\n\r\n\r0%     50%   100%\n\r" +
                                   repetir("\u2591", 16) + repetir("\b", 16) + repetir("\u2588", 16) + " OK!!\n\n\r";

class arranque : public prueba_velko {};

TEST_F(arranque, PlacaFriaSeCargaConLaBarraYLuegoEjecuta) {
  arrancar("SALIDA(1,ON);\n", "velocidad=max", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar(carga_completa)) << term.pantalla();
  // The second start-up, inside the program loop, finds the server running and says nothing.
  ASSERT_TRUE(term.esperar("LEYENDO PROGRAMA: prog.vlk\n\r")) << term.pantalla();
  EXPECT_NE(term.pantalla().find(carga_completa + "LEYENDO PROGRAMA: prog.vlk\n\r"), std::string::npos);
  ASSERT_TRUE(term.esperar("Linea 1: SALIDA(1,ON);\n\r")) << term.pantalla();
  ASSERT_TRUE(terminar());
  auto ev = eventos();
  // Reset once to look for the BREAK, once more by the loader; then a download, never a jump.
  EXPECT_EQ(contar(ev, "reset"), 2u);
  EXPECT_GE(contar(ev, "boot"), 1u);
  for (const auto& e : ev) {
    if (e.ev == "boot") {
      EXPECT_EQ(e.val, 0xFF);
    }
  }
  EXPECT_EQ(valores_en(escrituras_del_programa(), 0x1008), std::vector<std::uint16_t>{0x10});
}

TEST_F(arranque, LaBarraSeDibujaEnSusColores) {
  arrancar("", "velocidad=max", {"-com1"});
  ASSERT_TRUE(term.esperar(" OK!!")) << term.pantalla();
  ASSERT_TRUE(terminar());
  const std::string& crudo = term.cruda();
  EXPECT_NE(crudo.find("\033[92mRESET DE LA TARJETA VELKO\n\r\033[36mCARGANDO SOFTWARE\n\r\n\r\033[93m0%     50%   100%\n\r"),
            std::string::npos);
  EXPECT_NE(crudo.find(repetir("\033[33m\u2588", 16) + "\033[0m OK!!\n\n\r"), std::string::npos);
}

TEST_F(arranque, SinPlacaSeAvisaDosVecesConFichero) {
  arrancar("SALIDA(1,ON);\n", "apagada,velocidad=max", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar(std::string("PUERTO: COM1\n\n\r") + texto_no_detectada + texto_no_detectada + "\n\r" + texto_prompt)) << term.pantalla();
  ASSERT_TRUE(terminar());
  std::string p = term.pantalla();
  EXPECT_EQ(ocurrencias(p, "no detectada"), 2u);
  EXPECT_EQ(p.find("LEYENDO"), std::string::npos);
  EXPECT_EQ(p.find("RESET DE LA TARJETA"), std::string::npos);
  EXPECT_TRUE(escrituras(eventos()).empty());
}

TEST_F(arranque, SinPlacaYSinFicheroSeAvisaUnaVez) {
  arrancar("", "apagada,velocidad=max", {"-com1"}, true);
  ASSERT_TRUE(term.esperar(std::string("PUERTO: COM1\n\n\r") + texto_no_detectada + "\n\r" + texto_prompt)) << term.pantalla();
  ASSERT_TRUE(terminar()) << term.pantalla();
  EXPECT_EQ(ocurrencias(term.pantalla(), "no detectada"), 1u);
}

// A board reset in the middle of a run stops it; the next program finds the server
// gone and loads it again, drawing a full bar once more.
TEST_F(arranque, ResetDuranteLaCorridaYRecargaAntesDelSiguiente) {
  carpeta.escribir("guion.txt", "5000 reset\n");
  arrancar("REPITE(0) {\nESPERA(1);\n}\n", "velocidad=max,guion=" + (carpeta.ruta() / "guion.txt").string(), {"-com1", "prog.vlk"},
           true);
  ASSERT_TRUE(term.esperar(carga_completa)) << term.pantalla();
  ASSERT_TRUE(term.esperar("Linea 2: ESPERA(1);\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar(" \n\rLinea 2: RESET de la placa VELKO\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
  carpeta.escribir("prog.vlk", "SALIDA(2,ON);\n");
  term.linea("prog.vlk");
  // The bar's counters carry on from the first download, and still fill the bar.
  ASSERT_TRUE(term.esperar(carga_completa)) << term.pantalla();
  ASSERT_TRUE(term.esperar(std::string("Linea 1: SALIDA(2,ON);\n\r") + texto_terminado)) << term.pantalla();
  ASSERT_TRUE(terminar());
  EXPECT_EQ(ocurrencias(term.pantalla(), "\u2588"), 32u);
  auto ev = eventos();
  for (const auto& e : ev) {
    if (e.ev == "boot") {
      EXPECT_EQ(e.val, 0xFF);
    }
  }
  // The second run initialises the board afresh and writes its output.
  auto w = escrituras_puertos(ev);
  ASSERT_GE(w.size(), escrituras_iniciales.size() + 1);
  EXPECT_EQ(std::vector<escritura>(w.end() - 8, w.end() - 1), escrituras_iniciales);
  EXPECT_EQ(w.back(), (escritura{0x1008, 0x08}));
}

TEST_F(arranque, PlacaApagadaDuranteLaCorrida) {
  carpeta.escribir("guion.txt", "1500 apagar\n");
  arrancar("REPITE(0) {\nSALIDA(1,ON);\nESPERA(1);\n}\n", "cargada,velocidad=max,guion=" + (carpeta.ruta() / "guion.txt").string(),
           {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar("Linea 3: ESPERA(1);\n\r")) << term.pantalla();
  // The line of whichever statement ran last when the board went quiet.
  ASSERT_TRUE(term.esperar(": RESET de la placa VELKO\n\r")) << term.pantalla();
  std::string p = term.pantalla();
  EXPECT_TRUE(p.find(" \n\rLinea 2: RESET de la placa VELKO\n\r") != std::string::npos ||
              p.find(" \n\rLinea 3: RESET de la placa VELKO\n\r") != std::string::npos)
      << p;
  ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
  term.linea("prog.vlk");
  ASSERT_TRUE(term.esperar(std::string(texto_no_detectada) + "\n\r" + texto_prompt)) << term.pantalla();
  ASSERT_TRUE(terminar());
  EXPECT_EQ(ocurrencias(term.pantalla(), "LEYENDO PROGRAMA"), 1u);
}

// Bytes the board sends unasked, while the PC is not waiting for an answer, are
// dropped before the next exchange.
TEST_F(arranque, RuidoDeLaPlacaNoMolesta) {
  carpeta.escribir("guion.txt", "2000 ruido 4A\n2100 ruido 00\n2200 ruido FF\n2300 ruido 55\n");
  arrancar("SALIDA(1,ON);\nESPERA(50);\nSALIDA(2,ON);\n", "cargada,velocidad=max,guion=" + (carpeta.ruta() / "guion.txt").string(),
           {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar(std::string("Linea 3: SALIDA(2,ON);\n\r") + texto_terminado, 60s)) << term.pantalla();
  ASSERT_TRUE(terminar());
  std::vector<double> t;
  for (const auto& e : eventos())
    if (e.ev == "write" && e.addr == 0x1008 && e.val != 0) t.push_back(e.t);
  ASSERT_EQ(t.size(), 2u);
  // The noise came while the program waited between its two writes.
  EXPECT_LT(t[0], 2.0);
  EXPECT_GT(t[1], 2.3);
  EXPECT_EQ(valores_en(escrituras_del_programa(), 0x1008), (std::vector<std::uint16_t>{0x10, 0x18}));
}

}  // namespace

namespace {

// The board switched off in the middle of the download: the bar stays part-filled,
// the failure line follows it, and the start-up before the named file finds no board.
// When the machine is so slow or fast that the switch-off misses the download, the
// scenario is moved and tried again.
TEST(arranque_fallida, PlacaApagadaDuranteLaCarga) {
  int ms = 1450;
  for (int intento = 0; intento < 4; ++intento) {
    SCOPED_TRACE(ms);
    carpeta_temporal carpeta;
    carpeta.escribir("prog.vlk", "SALIDA(1,ON);\n");
    carpeta.escribir("guion.txt", std::to_string(ms) + " apagar\n");
    terminal term;
    opciones_programa o;
    o.argumentos = {"-com1", "prog.vlk"};
    o.com[0] = "sim:guion=" + (carpeta.ruta() / "guion.txt").string();
    o.sin_color = true;
    ASSERT_TRUE(term.arrancar(o, carpeta.ruta()));
    ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
    term.linea("");
    ASSERT_TRUE(term.esperar_fin().has_value());
    std::string p = term.pantalla();
    if (p.find(" OK!!") != std::string::npos) {
      ms -= 250;  // the download was over: switch off sooner
      continue;
    }
    std::size_t barra = p.find(barra_vacia);
    if (barra == std::string::npos) {
      ms += 300;  // switched off before the download began
      continue;
    }
    std::size_t tras_barra = barra + barra_vacia.size();
    std::size_t donde_fallo = p.find(texto_fallo_carga, tras_barra);
    ASSERT_NE(donde_fallo, std::string::npos) << p;
    // Only blocks between the empty bar and the failure line, fewer than a full bar.
    std::string bloques = p.substr(tras_barra, donde_fallo - tras_barra);
    EXPECT_EQ(bloques, repetir("\u2588", static_cast<int>(ocurrencias(bloques, "\u2588")))) << p;
    EXPECT_LT(ocurrencias(bloques, "\u2588"), 16u) << p;
    EXPECT_EQ(p.substr(donde_fallo + texto_fallo_carga.size(), std::string(texto_no_detectada).size()), texto_no_detectada) << p;
    EXPECT_EQ(p.find("LEYENDO"), std::string::npos) << p;
    return;
  }
  FAIL() << "the switch-off never fell inside the download";
}

}  // namespace
