#include "platform/teclado.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <unistd.h>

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

}  // namespace
