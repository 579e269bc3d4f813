#include "platform/teclado.h"

#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/par_pty.h"

namespace {

// Runs leer_linea with standard input fed from a pipe holding `entrada`.
std::string leer_de(const std::string& entrada, std::size_t tam, int veces = 1) {
  int tubo[2];
  EXPECT_EQ(pipe(tubo), 0);
  EXPECT_EQ(write(tubo[1], entrada.data(), entrada.size()), static_cast<ssize_t>(entrada.size()));
  close(tubo[1]);
  int guardado = dup(STDIN_FILENO);
  dup2(tubo[0], STDIN_FILENO);
  close(tubo[0]);
  std::string resultado;
  std::vector<char> buf(tam + 8, 'x');
  for (int i = 0; i < veces; ++i) {
    std::size_t n = leer_linea(buf.data(), tam);
    EXPECT_EQ(buf[n], '\0');
    EXPECT_EQ(buf[tam], 'x');  // nothing is written past the buffer
    resultado += std::string(buf.data(), n) + "|";
  }
  dup2(guardado, STDIN_FILENO);
  close(guardado);
  return resultado;
}

TEST(Teclado, LeerLinea) {
  EXPECT_EQ(leer_de("prueba.vlk\n", 80), "prueba.vlk|");
  EXPECT_EQ(leer_de("\n", 80), "|");
  EXPECT_EQ(leer_de("", 80), "|");                    // end of input: an empty answer
  EXPECT_EQ(leer_de("sin fin", 80), "sin fin|");      // a last line without its line feed
  EXPECT_EQ(leer_de(" a b \n", 80), " a b |");        // used exactly as typed
  EXPECT_EQ(leer_de("uno\ndos\n", 80, 3), "uno|dos||");
}

TEST(Teclado, LineaLargaSeCortaSinDesbordar) {
  std::string larga(200, 'n');
  EXPECT_EQ(leer_de(larga + "\nsiguiente\n", 80, 2), std::string(79, 'n') + "|siguiente|");
}

TEST(Teclado, SinTerminalNoHayTeclas) {
  int tubo[2];
  ASSERT_EQ(pipe(tubo), 0);
  ASSERT_EQ(write(tubo[1], " ", 1), 1);
  int guardado = dup(STDIN_FILENO);
  dup2(tubo[0], STDIN_FILENO);
  teclado_iniciar();
  // A pipe is no terminal: nothing counts as a key, and a wait for one says none can come.
  EXPECT_EQ(tecla_esperando(), 0);
  EXPECT_EQ(leer_tecla(), sin_tecla);
  dup2(guardado, STDIN_FILENO);
  close(guardado);
  close(tubo[0]);
  close(tubo[1]);
}

// Standard input on a pseudo-terminal, in canonical mode with echo as a shell leaves
// it; the test types on the master side.
class TecladoPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.listo());
    ASSERT_EQ(tcgetattr(pty_.esclavo(), &de_partida_), 0);
    ASSERT_TRUE((de_partida_.c_lflag & ICANON) && (de_partida_.c_lflag & ECHO));
    stdin_ = dup(STDIN_FILENO);
    dup2(pty_.esclavo(), STDIN_FILENO);
  }
  void TearDown() override {
    teclado_devolver();
    if (stdin_ >= 0) {
      dup2(stdin_, STDIN_FILENO);
      close(stdin_);
    }
  }
  void pulsar(const std::string& teclas) {
    ASSERT_TRUE(pty_.escribir(teclas));
  }
  // The terminal hands typed keys on a moment later: waits for them, generously.
  static bool llega_tecla() {
    for (int k = 0; k < 500 && !tecla_esperando(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return tecla_esperando() == 1;
  }
  termios modos() const {
    termios t{};
    EXPECT_EQ(tcgetattr(pty_.esclavo(), &t), 0);
    return t;
  }
  // What the terminal echoed back to the master.
  std::string eco() { return pty_.leer_hasta_quieto(0); }
  static bool en_modo_teclas(const termios& t) { return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO); }

  par_pty pty_{true};
  int stdin_ = -1;
  termios de_partida_{};
};

// From the start keys are seen one by one without ENTER and without echo, outside
// any run; given back, the terminal is as it was.
TEST_F(TecladoPty, ModoTeclasDesdeElPrincipio) {
  teclado_iniciar();
  EXPECT_TRUE(en_modo_teclas(modos()));
  EXPECT_EQ(tecla_esperando(), 0);
  pulsar("x");
  EXPECT_TRUE(llega_tecla());
  EXPECT_EQ(leer_tecla(), 'x');
  EXPECT_EQ(tecla_esperando(), 0);
  EXPECT_EQ(eco(), "");
  teclado_devolver();
  termios t = modos();
  EXPECT_EQ(t.c_lflag, de_partida_.c_lflag);
  EXPECT_EQ(t.c_cc[VMIN], de_partida_.c_cc[VMIN]);
  EXPECT_EQ(t.c_cc[VTIME], de_partida_.c_cc[VTIME]);
  EXPECT_EQ(tecla_esperando(), 0);
}

// Keys pending when the line is prepared are dropped; the line typed after it is read
// with echo, and the keyboard is back in key mode afterwards.
TEST_F(TecladoPty, LaLineaEsLoQueSeTecleaTrasPrepararla) {
  teclado_iniciar();
  pulsar("cdefgh");
  EXPECT_TRUE(llega_tecla());
  teclado_preparar_linea();
  EXPECT_EQ(tecla_esperando(), 0);
  termios t = modos();
  EXPECT_TRUE((t.c_lflag & ICANON) && (t.c_lflag & ECHO));
  pulsar("otro.vlk\n");
  char buf[80];
  EXPECT_EQ(leer_linea(buf, sizeof buf), 8u);
  EXPECT_STREQ(buf, "otro.vlk");
  EXPECT_EQ(eco(), "otro.vlk\r\n");
  EXPECT_TRUE(en_modo_teclas(modos()));
  // Without an earlier preparation the line read drops the pending keys itself.
  pulsar("zz");
  EXPECT_TRUE(llega_tecla());
  std::thread tecleo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pulsar("fin\n");
  });
  EXPECT_EQ(leer_linea(buf, sizeof buf), 3u);
  tecleo.join();
  EXPECT_STREQ(buf, "fin");
  EXPECT_TRUE(en_modo_teclas(modos()));
}

}  // namespace
