#include "link/qmclient.h"

#include <gtest/gtest.h>

#include "link/placa_prueba.h"
#include "link/serie_interno.h"

namespace {

int llamadas = 0;
void contar() { ++llamadas; }

using bytes = std::vector<std::uint8_t>;

class Qmclient : public ::testing::Test {
 protected:
  void SetUp() override {
    reiniciar_qmclient();
    control = abrir_linea_prueba();
    placa.modo = placa_prueba::m_servidor;
    placa.conectar(*control);
    llamadas = 0;
  }
  void TearDown() override {
    serie_reiniciar();
    reiniciar_qmclient();
  }
  void conectar() {
    ASSERT_EQ(check_conexion(), 1);
    control->olvidar();
  }

  std::shared_ptr<control_linea> control;
  placa_prueba placa;
};

// Every operation but the alive check, run while the flag is 0.
TEST_F(Qmclient, SoloLaConsultaDeVidaLlegaALaPlacaAlEmpezar) {
  byte v = 0x1AB;
  byte buff[2] = {0x111, 0x222};
  EXPECT_EQ(hay_conexion(), 0);
  EXPECT_EQ(load(&v, 0x1003), 0);
  EXPECT_EQ(load_block(buff, 2, 0x1000, contar), 0);
  store(0x10, 0x1008);
  store_block(buff, 2, 0x1000, contar);
  EXPECT_EQ(store_block_eeprom(buff, 2, 0xB600, contar), 0);
  execute(0xB600);
  EXPECT_TRUE(control->eventos().empty());
  EXPECT_EQ(v, 0x1AB) << "a skipped load leaves the value untouched";
  EXPECT_EQ(buff[0], 0x111);
  EXPECT_EQ(llamadas, 0);
  EXPECT_EQ(hay_conexion(), 0);
}

TEST_F(Qmclient, ConsultaDeVidaPoneElIndicadorASuResultado) {
  const struct {
    const char* nombre;
    bool encendida;
    std::uint8_t respuesta;
    int esperado;
  } casos[] = {{"J", true, 0x4A, 1}, {"no answer", false, 0x4A, 0}, {"J again", true, 0x4A, 1}, {"wrong byte", true, 0x00, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    placa.encendida = c.encendida;
    placa.respuesta_vivo = c.respuesta;
    EXPECT_EQ(check_conexion(), c.esperado);
    EXPECT_EQ(hay_conexion(), c.esperado);
  }
}

TEST_F(Qmclient, LeeYEscribeMientrasHayConexion) {
  conectar();
  store(0x90, 0x1008);
  control->esperar_entregas();
  EXPECT_EQ(placa.memoria[0x1008], 0x90);
  placa.memoria[0x1003] = 0xFE;
  byte v = 0;
  EXPECT_EQ(load(&v, 0x1003), 1);
  EXPECT_EQ(v, 0xFE);
  const byte datos[] = {1, 2, 0x83};
  store_block(datos, 3, 0x0080, contar);
  byte leidos[3] = {};
  EXPECT_EQ(load_block(leidos, 3, 0x0080, contar), 1);
  EXPECT_EQ(std::vector<byte>(leidos, leidos + 3), std::vector<byte>(datos, datos + 3));
  EXPECT_EQ(store_block_eeprom(datos, 3, 0xB600, contar), 1);
  EXPECT_EQ(llamadas, 9);
  EXPECT_EQ(hay_conexion(), 1);
}

TEST_F(Qmclient, CuentaCeroConservaElIndicador) {
  conectar();
  byte b = 7;
  EXPECT_EQ(load_block(&b, 0, 0x1000, contar), 1);
  EXPECT_EQ(store_block_eeprom(&b, 0, 0xB600, contar), 1);
  EXPECT_EQ(hay_conexion(), 1);
  EXPECT_EQ(control->enviados(), (bytes{0x41, 0x00, 0x10, 0x00, 0x00, 0x45, 0x00, 0xB6, 0x00, 0x00}));
}

TEST_F(Qmclient, UnaRespuestaFallidaCallaHastaLaSiguienteConsultaDeVida) {
  const struct {
    const char* nombre;
    int (*fallo)();
  } casos[] = {
      {"load", [] { byte v; return load(&v, 0x1003); }},
      {"load_block", [] { byte v[2]; return load_block(v, 2, 0x1000, contar); }},
      {"store_block_eeprom", [] { const byte v[1] = {0x42}; return store_block_eeprom(v, 1, 0xB600, contar); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    placa.encendida = true;
    conectar();
    placa.encendida = false;
    EXPECT_EQ(c.fallo(), 0);
    EXPECT_EQ(hay_conexion(), 0);
    control->olvidar();
    store(0x10, 0x1008);
    execute(0x0012);
    byte v = 0x155;
    EXPECT_EQ(load(&v, 0x1003), 0);
    EXPECT_EQ(v, 0x155);
    EXPECT_TRUE(control->enviados().empty()) << "silent after the failure";
    placa.encendida = true;
    EXPECT_EQ(check_conexion(), 1);
    control->olvidar();
    store(0x20, 0x1008);
    EXPECT_EQ(control->enviados(), (bytes{0x42, 0x08, 0x10, 0x01, 0x00, 0x20})) << "writes are back";
  }
}

TEST_F(Qmclient, EscriturasNuncaCambianElIndicador) {
  conectar();
  placa.encendida = false;  // the board stopped listening
  store(0x10, 0x1008);
  const byte d[] = {1, 2};
  store_block(d, 2, 0x1000, contar);
  EXPECT_EQ(hay_conexion(), 1);
  EXPECT_EQ(control->enviados().size(), 6u + 7u);
}

TEST_F(Qmclient, EjecutarConservaElIndicadorHastaLaSiguienteConsulta) {
  conectar();
  execute(0xB600);
  EXPECT_EQ(control->enviados(), (bytes{0x43, 0x00, 0xB6}));
  EXPECT_EQ(hay_conexion(), 1);
  EXPECT_EQ(check_conexion(), 0) << "the started code does not answer";
  EXPECT_EQ(hay_conexion(), 0);
}

}  // namespace
