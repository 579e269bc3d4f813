#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "apoyo/par_pty.h"
#include "driver/serie_puerto.h"
#include "link/serie.h"
#include "link/serie_interno.h"

namespace {

// Tests never reach a real /dev/ttyS*: every port they open is named here first.
class SeriePuerto : public ::testing::Test {
 protected:
  void SetUp() override {
    serie_reiniciar();
    for (int n = 1; n <= 4; ++n) setenv(("INTVELKO_COM" + std::to_string(n)).c_str(), "/nonexistent/ttyNADA", 1);
  }
  void TearDown() override { serie_reiniciar(); }
};

TEST_F(SeriePuerto, UnDispositivoQueNoAbreDaUnaLineaYUnaLineaMuda) {
  setenv("INTVELKO_COM1", "/nonexistent/ttyPRUEBA", 1);
  for (std::int16_t puerto : {1, 0, 7}) {
    SCOPED_TRACE(puerto);
    testing::internal::CaptureStdout();
    abrir_puerto_serie(puerto);
    baudios(9600);
    enviar_car('D');
    std::int16_t to = 0;
    leer_car_plazo(0, &to);
    EXPECT_EQ(ok_break(), 0);
    cerrar_puerto_serie();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No se puede abrir /nonexistent/ttyPRUEBA: No such file or directory\n\r");
    EXPECT_EQ(to, 1);
  }
}

// As cmd leaves a value: `set INTVELKO_COM3="/dev/pts/N" ` opens that device, and
// `set INTVELKO_COM2=sim ` is the simulated board.
TEST_F(SeriePuerto, ElValorSinBlancosNiComillasAlrededor) {
  {
    par_pty pty;
    ASSERT_TRUE(pty.listo());
    setenv("INTVELKO_COM3", (" \"" + pty.ruta_esclavo() + "\" ").c_str(), 1);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(abrir_puerto_serie_comprobado(3));
    cerrar_puerto_serie();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }

  for (const char* valor : {"sim ", "\"sim\"", " \"sim:cargada\"\t"}) {
    SCOPED_TRACE(valor);
    setenv("INTVELKO_COM2", valor, 1);
    EXPECT_TRUE(puerto_simulado(2));
  }
}

TEST_F(SeriePuerto, ElNumeroDePuertoEligeSuVariable) {
  par_pty pty;
  ASSERT_TRUE(pty.listo());
  setenv("INTVELKO_COM3", pty.ruta_esclavo().c_str(), 1);

  testing::internal::CaptureStdout();
  abrir_puerto_serie(3);
  baudios(7680);
  baudios(9600);
  EXPECT_EQ(serie_puerto_actual(), 0x3E8);
  const std::string entrada("\x4A\xFF\x00", 3);
  ASSERT_TRUE(pty.escribir(entrada));
  for (unsigned char esperado : entrada) {
    std::int16_t to = 1;
    EXPECT_EQ(static_cast<unsigned char>(leer_car_plazo(36, &to)), esperado);
    EXPECT_EQ(to, 0);
  }
  enviar_car(static_cast<char>(0xFF));
  enviar_car('D');
  EXPECT_EQ(pty.leer(2), "\xFF" "D");
  cerrar_puerto_serie();
  abrir_puerto_serie(3);  // closing released the device
  cerrar_puerto_serie();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
