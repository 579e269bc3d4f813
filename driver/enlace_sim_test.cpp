// The board link against the simulated board: the real server program, downloaded
// through the emulated bootstrap firmware and run by the emulated 68HC11.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "apoyo/temporal.h"
#include "driver/serie_puerto.h"
#include "link/bootstrp.h"
#include "link/qmclient.h"
#include "link/qmserver.h"
#include "link/serie.h"
#include "link/serie_interno.h"
#include "platform/entorno.h"
#include "platform/reloj.h"
#include "sim/qmserver_imagen.h"

namespace {

int llamadas = 0;
void contar() { ++llamadas; }

double segundos_desde(reloj::time_point t0) { return std::chrono::duration<double>(reloj::now() - t0).count(); }

class EnlaceSim : public ::testing::Test {
 protected:
  void SetUp() override {
    serie_reiniciar();
    reiniciar_qmclient();
    llamadas = 0;
  }
  void TearDown() override {
    serie_reiniciar();
    reiniciar_qmclient();
  }

  // Opens COM1 on the simulated board as the program does: the port, then 9600 baud.
  void abrir(const std::string& ajuste) {
    fijar_entorno("INTVELKO_COM1", ajuste.c_str());
    testing::internal::CaptureStdout();
    abrir_puerto_serie(1);
    baudios(9600);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << ajuste;
  }

  std::string escribir_guion(const std::string& texto) { return carpeta_.escribir("guion.txt", texto); }

  // What board start-up does after a download: the server speaks 9600 baud.
  void a_9600() {
    retardo_ms(100);
    baudios(9600);
  }

  carpeta_temporal carpeta_;
};

TEST_F(EnlaceSim, DescargaElServidorYEsteContesta) {
  abrir("sim");
  EXPECT_EQ(qmalive(), 0) << "a fresh board runs only its bootstrap firmware";
  EXPECT_EQ(cargar_ramint(imagen_servidor.data(), contar), 1) << getloaderror();
  EXPECT_EQ(llamadas, 256);
  EXPECT_EQ(getloaderror(), nullptr);
  a_9600();
  EXPECT_EQ(qmalive(), 1);
}

TEST_F(EnlaceSim, PlacaApagadaDaCodigo4) {
  abrir("sim:apagada");
  auto inicio = reloj::now();
  EXPECT_EQ(cargar_ramint(imagen_servidor.data(), contar), 0);
  double s = segundos_desde(inicio);
  EXPECT_STREQ(getloaderror(), "No se recibe señal de BREAK");
  EXPECT_EQ(llamadas, 0);
  EXPECT_GE(s, 0.3 + 2.197);
  EXPECT_LE(s, 0.3 + 2.252 + 0.2);
}

TEST_F(EnlaceSim, ResetYArranquesResidentes) {
  abrir("sim");
  EXPECT_EQ(okreset(), 1);
  ASSERT_EQ(cargar_ramint(imagen_servidor.data(), contar), 1) << getloaderror();
  // The server is in RAM: a reset and 0x55 start it again.
  EXPECT_EQ(jump_ram(), 1);
  a_9600();
  EXPECT_EQ(qmalive(), 1);
  // The erased EEPROM holds no server.
  baudios(7680);
  EXPECT_EQ(jump_eeprom(), 1);
  a_9600();
  EXPECT_EQ(qmalive(), 0);
}

TEST_F(EnlaceSim, ArranquesResidentesSinPlacaDanCero) {
  abrir("sim:apagada");
  EXPECT_EQ(okreset(), 0);
  EXPECT_EQ(jump_eeprom(), 0);
  EXPECT_EQ(jump_ram(), 0);
}

TEST_F(EnlaceSim, ServidorLeeYEscribeMemoria) {
  abrir("sim:cargada,entradas=A5");
  ASSERT_EQ(qmalive(), 1);
  const byte datos[] = {0x80, 0xFF, 0x01, 0xC3, 0x00, 0x7F};
  qmsend_block(0x00F2, 6, datos, contar);
  EXPECT_EQ(llamadas, 6);
  byte leidos[6] = {};
  EXPECT_EQ(qmreceive_block(0x00F2, 6, leidos, contar), 1);
  EXPECT_EQ(std::vector<byte>(leidos, leidos + 6), std::vector<byte>(datos, datos + 6));
  EXPECT_EQ(llamadas, 12);

  byte v = 0;
  EXPECT_EQ(qmreceive_byte(0x1003, &v), 1);
  EXPECT_EQ(v, 0xA5) << "port C reads the input pins";
  qmsend_byte(0x00F8, 0x9C);
  EXPECT_EQ(qmreceive_byte(0x00F8, &v), 1);
  EXPECT_EQ(v, 0x9C);

  byte codigo[] = {0x111, 0x222};
  EXPECT_EQ(qmreceive_block(0x0000, 2, codigo, contar), 1);
  EXPECT_EQ(codigo[0], 0x20) << "the server's own entry";
  EXPECT_EQ(codigo[1], 0x05);
}

TEST_F(EnlaceSim, TransferenciaQueCruzaElFinalDeLaMemoriaDaLaVuelta) {
  abrir("sim:cargada");
  ASSERT_EQ(qmalive(), 1);
  byte b[2] = {0x1FF, 0x1FF};
  EXPECT_EQ(qmreceive_block(0xFFFF, 2, b, contar), 1);
  EXPECT_LE(b[0], 0xFF);
  EXPECT_EQ(b[1], 0x20) << "after $FFFF comes $0000";
}

TEST_F(EnlaceSim, CuentaCeroEnCadaOperacion) {
  abrir("sim:cargada");
  ASSERT_EQ(qmalive(), 1);
  byte b = 0x1234;
  EXPECT_EQ(qmreceive_block(0x0080, 0, &b, contar), 1);
  EXPECT_EQ(qmalive(), 1);
  qmsend_block(0x0080, 0, &b, contar);
  EXPECT_EQ(qmalive(), 1);
  EXPECT_EQ(qmsave_eeprom(0xB600, 0, &b, contar), 1);
  EXPECT_EQ(qmalive(), 1);
  EXPECT_EQ(llamadas, 0);
  EXPECT_EQ(b, 0x1234);
}

TEST_F(EnlaceSim, BytesDeEepromProgramados) {
  abrir("sim:cargada");
  ASSERT_EQ(qmalive(), 1);
  const byte datos[] = {0x00, 0x80, 0xFF, 0x5A};
  EXPECT_EQ(qmsave_eeprom(0xB610, 4, datos, contar), 1);
  EXPECT_EQ(llamadas, 4);
  // Read back at once: the last byte's programming must not swallow the next command.
  byte leidos[4] = {};
  EXPECT_EQ(qmreceive_block(0xB610, 4, leidos, contar), 1);
  EXPECT_EQ(std::vector<byte>(leidos, leidos + 4), std::vector<byte>(datos, datos + 4));
}

TEST_F(EnlaceSim, SaltosYOrdenesDesconocidas) {
  abrir("sim:cargada");
  ASSERT_EQ(qmalive(), 1);
  enviar_car(static_cast<char>(0x99));
  enviar_car('Z');
  EXPECT_EQ(qmalive(), 1) << "unknown commands get no answer and change nothing";
  qmexecute(0x0012);
  EXPECT_EQ(qmalive(), 1) << "the command loop itself";
  const byte bucle[] = {0x20, 0xFE};  // BRA *
  qmsend_block(0x00F2, 2, bucle, hacer_nada);
  qmexecute(0x00F2);
  EXPECT_EQ(qmalive(), 0) << "the started code owns the processor";
}

TEST_F(EnlaceSim, RuidoViejoSeDescarta) {
  std::string g = escribir_guion("50 ruido 4B\n60 ruido 00\n");
  abrir("sim:cargada,guion=" + g);
  retardo_ms(200);
  EXPECT_EQ(car_waiting(), 1) << "the noise arrived";
  EXPECT_EQ(qmalive(), 1);
}

TEST_F(EnlaceSim, IndicadorDeConexionConLaPlaca) {
  abrir("sim:cargada,entradas=3C");
  byte v = 0x1AB;
  EXPECT_EQ(load(&v, 0x1003), 0);
  EXPECT_EQ(v, 0x1AB);
  ASSERT_EQ(check_conexion(), 1);
  EXPECT_EQ(load(&v, 0x1003), 1);
  EXPECT_EQ(v, 0x3C);
  execute(0xB600);  // the erased EEPROM: the server is gone
  EXPECT_EQ(hay_conexion(), 1);
  EXPECT_EQ(check_conexion(), 0);
  EXPECT_EQ(load(&v, 0x1003), 0);
}

TEST_F(EnlaceSim, OpcionMalaDaElMensajeYUnaLineaMuda) {
  fijar_entorno("INTVELKO_COM1", "sim:nada_de_esto");
  testing::internal::CaptureStdout();
  abrir_puerto_serie(1);
  std::string salida = testing::internal::GetCapturedStdout();
  EXPECT_NE(salida.find("nada_de_esto"), std::string::npos) << salida;
  EXPECT_EQ(salida.find('\n'), salida.size() - 2) << "one line: " << salida;
  EXPECT_EQ(qmalive(), 0);
}

}  // namespace
