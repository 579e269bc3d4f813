// A wait for a BREAK meets the keyboard: a key ends it and is consumed. The keyboard
// is a pseudo-terminal on standard input, so these cases are POSIX by nature.
#include "apoyo/par_pty.h"
#include "link/serie.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "link/linea_prueba.h"
#include "link/serie_interno.h"
#include "platform/reloj.h"
#include "platform/teclado.h"

namespace {

using namespace std::chrono_literals;

double segundos_desde(reloj::time_point t0) { return std::chrono::duration<double>(reloj::now() - t0).count(); }

class SerieTeclado : public ::testing::Test {
 protected:
  void SetUp() override {
    serie_reiniciar();
    control = std::make_shared<control_linea>();
    serie_abrir_linea(std::make_unique<linea_prueba>(control, serie()));
    control->olvidar();
  }
  void TearDown() override { serie_reiniciar(); }

  void recibir_break() {
    control->entregar_break();
    control->esperar_entregas();
  }

  std::shared_ptr<control_linea> control;
};

// Standard input on a pseudo-terminal for the length of a test, as the keyboard.
class teclado_pty {
 public:
  teclado_pty() {
    if (!pty_.listo()) return;
    stdin_ = dup(STDIN_FILENO);
    dup2(pty_.esclavo(), STDIN_FILENO);
    teclado_iniciar();
    listo_ = true;
  }
  ~teclado_pty() {
    if (listo_) {
      teclado_devolver();
      dup2(stdin_, STDIN_FILENO);
      close(stdin_);
    }
  }
  bool listo() const { return listo_; }
  void pulsar(char c) { ASSERT_TRUE(pty_.escribir(std::string_view(&c, 1))); }

 private:
  par_pty pty_{true};
  int stdin_ = -1;
  bool listo_ = false;
};

TEST_F(SerieTeclado, EsperarBreakAcabaConUnaTeclaYLaConsume) {
  teclado_pty teclado;
  ASSERT_TRUE(teclado.listo());
  std::thread pulsador([&] {
    std::this_thread::sleep_for(150ms);
    teclado.pulsar(' ');
  });
  auto inicio = reloj::now();
  std::int16_t r = wait_break(40);
  double s = segundos_desde(inicio);
  pulsador.join();
  EXPECT_EQ(r, 0);
  EXPECT_GE(s, 0.14);
  EXPECT_LT(s, 1.5);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(tecla_esperando(), 0) << "the key is consumed";

  teclado.pulsar('k');
  std::this_thread::sleep_for(20ms);
  recibir_break();
  EXPECT_EQ(wait_break(40), 1) << "a pending BREAK comes before a waiting key";
  EXPECT_EQ(tecla_esperando(), 1);
}

}  // namespace
