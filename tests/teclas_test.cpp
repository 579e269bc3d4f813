// Keys outside a run, as a user at the terminal meets them: a key on the progress bar
// ends the loader's wait for the BREAK and is gone, keys left over from a run or typed
// during the start-up are neither echoed nor part of the next answer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "tests/fallos_apoyo.h"
#include "tests/velko_prueba.h"

namespace {

// The loader waits 40 ticks (about 2.2 s) for the BREAK; a key ends that wait at once.
// Far below the full wait, generous for a loaded machine.
constexpr auto plazo_tras_tecla = 1800ms;

// The board answers the first reset and is switched off before the loader's, so the
// loader waits for a BREAK that never comes. When the switch-off misses that window on
// a slow or fast machine, the scenario is moved and tried again.
TEST(teclas, UnaTeclaEnLaBarraAcabaLaEsperaDelBreakYSeVa) {
  int ms = 800;
  for (int intento = 0; intento < 5; ++intento) {
    SCOPED_TRACE(ms);
    carpeta_temporal carpeta;
    carpeta.escribir("guion.txt", std::to_string(ms) + " apagar\n");
    terminal term;
    opciones_programa o;
    o.argumentos = {"-com1"};
    o.com[0] = "sim:guion=" + (carpeta.ruta() / "guion.txt").string();
    o.sin_color = true;
    ASSERT_TRUE(term.arrancar(o, carpeta.ruta()));
    ASSERT_TRUE(term.esperar("PUERTO: COM1\n\n\r")) << term.pantalla();
    ASSERT_TRUE(term.esperar("\n\r")) << term.pantalla();
    if (term.pantalla().find(texto_no_detectada) != std::string::npos) {
      ms += 200;  // switched off before the first reset
      continue;
    }
    ASSERT_TRUE(term.esperar(barra_vacia)) << term.pantalla();
    auto pulsada = std::chrono::steady_clock::now();
    term.escribir("x");
    ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
    std::string p = term.pantalla();
    if (p.find(" OK!!") != std::string::npos) {
      ms -= 150;  // the loader saw its BREAK: switch off sooner
      term.linea("");
      continue;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - pulsada, plazo_tras_tecla) << "the key did not end the wait";
    // Nothing between the bar and the failure: no block, no echo of the key.
    EXPECT_NE(p.find(barra_vacia + texto_fallo_carga + "\n\r" + texto_prompt), std::string::npos) << p;
    // The key is gone: ENTER alone is the answer, and the program ends.
    term.linea("");
    auto estado = term.esperar_fin();
    ASSERT_TRUE(estado.has_value());
    EXPECT_EQ(*estado, 0);
    EXPECT_TRUE(term.pantalla().ends_with(texto_fin)) << term.pantalla();
    EXPECT_EQ(term.pantalla().find("LEYENDO"), std::string::npos) << term.pantalla();
    return;
  }
  FAIL() << "the switch-off never fell between the two resets";
}

class teclas_sesion : public prueba_velko {};

// A run reads one key at a time; the keys it left are dropped before the prompt, so
// the name opened is the one the prompt line shows. The wait for a key takes the
// first of them and the run ends with the others still pending.
TEST_F(teclas_sesion, LasTeclasQueDejaLaCorridaNoEntranEnLaRespuesta) {
  arrancar("ESPERA(0);\n", "cargada", {"-com1", "prog.vlk"}, true);
  carpeta.escribir("otro.vlk", "SALIDA(2,ON);\n");
  ASSERT_TRUE(term.esperar("Linea 1: PULSE UNA TECLA PARA CONTINUAR. ESPACIO PARA ABORTAR\n")) << term.pantalla();
  term.escribir("cdefghijklmn");
  ASSERT_TRUE(term.esperar(std::string(texto_terminado) + "\n\r" + texto_prompt)) << term.pantalla();
  term.linea("otro.vlk");
  ASSERT_TRUE(term.esperar("LEYENDO PROGRAMA: otro.vlk\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar("Linea 1: SALIDA(2,ON);\n\r")) << term.pantalla();
  EXPECT_TRUE(terminar()) << term.pantalla();
}

// Keys typed while the board is looked for are not echoed into the output, and are
// not the answer to the prompt that follows.
TEST_F(teclas_sesion, LasTeclasDelArranqueNoSeVen) {
  arrancar("", "apagada", {"-com1"}, true);
  ASSERT_TRUE(term.esperar("PUERTO: COM1\n\n\r")) << term.pantalla();
  term.escribir("zq");
  ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
  EXPECT_NE(term.pantalla().find(std::string("PUERTO: COM1\n\n\r") + texto_no_detectada + "\n\r" + texto_prompt),
            std::string::npos)
      << term.pantalla();
  EXPECT_TRUE(terminar()) << term.pantalla();
  EXPECT_EQ(term.pantalla().find("LEYENDO"), std::string::npos) << term.pantalla();
}

// Key mode from the start, canonical with echo only at the prompt, and the terminal
// given back as it was on an orderly exit, by ENTER or by the end of input.
TEST_F(teclas_sesion, LaTerminalVuelveComoEstaba) {
  for (bool por_fin_de_entrada : {false, true}) {
    SCOPED_TRACE(por_fin_de_entrada);
    terminal term;
    opciones_programa o;
    o.argumentos = {"-com1"};
    o.sin_color = true;
    ASSERT_TRUE(term.arrancar(o, carpeta.ruta()));
    ASSERT_TRUE(term.esperar("PUERTO: COM1\n\n\r")) << term.pantalla();
    int tty = open(terminal_de(term.pid()).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(tty, 0);
    termios t{};
    EXPECT_EQ(tcgetattr(tty, &t), 0);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO)) << "key mode while the board is looked for";
    ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
    EXPECT_EQ(tcgetattr(tty, &t), 0);
    EXPECT_TRUE((t.c_lflag & ICANON) && (t.c_lflag & ECHO)) << "canonical with echo at the prompt";
    if (por_fin_de_entrada)
      term.fin_entrada();
    else
      term.linea("");
    auto estado = term.esperar_fin();
    ASSERT_TRUE(estado.has_value());
    EXPECT_EQ(*estado, 0);
    const termios antes = modos_de_partida();
    EXPECT_EQ(tcgetattr(tty, &t), 0);
    EXPECT_EQ(t.c_lflag, antes.c_lflag);
    EXPECT_EQ(t.c_cc[VMIN], antes.c_cc[VMIN]);
    EXPECT_EQ(t.c_cc[VTIME], antes.c_cc[VTIME]);
    close(tty);
  }
}

}  // namespace
