#include "link/qmserver.h"

#include <gtest/gtest.h>

#include "link/placa_prueba.h"
#include "link/serie.h"
#include "link/serie_interno.h"
#include "platform/reloj.h"

namespace {

int llamadas = 0;
void contar() { ++llamadas; }

double segundos_desde(reloj::time_point t0) { return std::chrono::duration<double>(reloj::now() - t0).count(); }

using bytes = std::vector<std::uint8_t>;

// The PC side of the protocol against the scripted server: what goes on the line,
// what comes back, flushes and time-outs.
class Qmserver : public ::testing::Test {
 protected:
  void SetUp() override {
    control = abrir_linea_prueba();
    placa.modo = placa_prueba::m_servidor;
    placa.conectar(*control);
    llamadas = 0;
  }
  void TearDown() override { serie_reiniciar(); }

  void basura(const bytes& b) {
    control->entregar(b);
    control->esperar_entregas();
  }

  std::shared_ptr<control_linea> control;
  placa_prueba placa;
};

TEST_F(Qmserver, RespuestaDeVida) {
  const struct {
    const char* nombre;
    bool encendida;
    std::uint8_t respuesta;
    int esperado;
  } casos[] = {{"server answers J", true, 0x4A, 1},
               {"another byte", true, 0x4B, 0},
               {"zero", true, 0x00, 0},
               {"silent board", false, 0x4A, 0}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    placa.encendida = c.encendida;
    placa.respuesta_vivo = c.respuesta;
    control->olvidar();
    EXPECT_EQ(qmalive(), c.esperado);
    EXPECT_EQ(control->enviados(), bytes{0x44});
    control->esperar_entregas();
    vaciar_buffer();
  }
}

TEST_F(Qmserver, VidaEnUnaLineaMudaVencePasadosSeisIncrementos) {
  placa.encendida = false;
  auto inicio = reloj::now();
  EXPECT_EQ(qmalive(), 0);
  double s = segundos_desde(inicio);
  EXPECT_GE(s, 0.2746);
  EXPECT_LE(s, 0.330 + 0.08);
}

TEST_F(Qmserver, BytesViejosSeDescartanAntesDeLeerUnaRespuesta) {
  placa.encendida = false;
  basura({0x4A});
  EXPECT_EQ(qmalive(), 0) << "a stale J is not an answer";

  placa.encendida = true;
  placa.memoria[0x1003] = 0x7E;
  basura({0x01, 0x02});
  byte v = 0;
  EXPECT_EQ(qmreceive_byte(0x1003, &v), 1);
  EXPECT_EQ(v, 0x7E);

  basura({0x09});
  const byte datos[] = {0x33};
  EXPECT_EQ(qmsave_eeprom(0xB600, 1, datos, contar), 1);
}

TEST_F(Qmserver, EnmarcaCadaOrdenByteBajoPrimero) {
  const byte datos[] = {0x101, 0x02, 0xFF};
  byte leidos[3] = {};
  const struct {
    const char* nombre;
    void (*op)(const byte*, byte*);
    bytes esperado;
  } casos[] = {
      {"write", [](const byte* d, byte*) { qmsend_block(0x1234, 3, d, contar); },
       {0x42, 0x34, 0x12, 0x03, 0x00, 0x01, 0x02, 0xFF}},
      {"read", [](const byte*, byte* l) { qmreceive_block(0xABCD, 3, l, contar); },
       {0x41, 0xCD, 0xAB, 0x03, 0x00}},
      {"eeprom", [](const byte* d, byte*) { qmsave_eeprom(0xB601, 3, d, contar); },
       {0x45, 0x01, 0xB6, 0x03, 0x00, 0x01, 0x02, 0xFF}},
      {"jump", [](const byte*, byte*) { qmexecute(0xB600); }, {0x43, 0x00, 0xB6}},
      {"write one", [](const byte*, byte*) { qmsend_byte(0x1008, 0x90); }, {0x42, 0x08, 0x10, 0x01, 0x00, 0x90}},
      {"read one", [](const byte*, byte* l) { qmreceive_byte(0x1003, l); }, {0x41, 0x03, 0x10, 0x01, 0x00}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    control->olvidar();
    c.op(datos, leidos);
    EXPECT_EQ(control->enviados(), c.esperado);
  }
}

TEST_F(Qmserver, BloqueEscritoYLeidoDeVuelta) {
  std::vector<byte> datos;
  for (int i = 0; i < 300; ++i) datos.push_back(static_cast<byte>((i * 97 + 0x80) & 0xFF));
  qmsend_block(0x0100, static_cast<std::uint16_t>(datos.size()), datos.data(), contar);
  EXPECT_EQ(llamadas, 300);
  control->esperar_entregas();
  std::vector<byte> leidos(datos.size(), 0xBEEF);
  llamadas = 0;
  EXPECT_EQ(qmreceive_block(0x0100, static_cast<std::uint16_t>(leidos.size()), leidos.data(), contar), 1);
  EXPECT_EQ(leidos, datos) << "bytes of 0x80 and above come back as 0x80 to 0xFF";
  EXPECT_EQ(llamadas, 300);
}

TEST_F(Qmserver, CuentaCeroEnviaSoloLaCabecera) {
  byte b = 0x1234;
  auto inicio = reloj::now();
  EXPECT_EQ(qmreceive_block(0x1000, 0, &b, contar), 1);
  EXPECT_EQ(qmsave_eeprom(0xB600, 0, &b, contar), 1);
  qmsend_block(0x1000, 0, &b, contar);
  EXPECT_LT(segundos_desde(inicio), 0.25) << "nothing is waited for";
  EXPECT_EQ(llamadas, 0);
  EXPECT_EQ(b, 0x1234);
  EXPECT_EQ(control->enviados(), (bytes{0x41, 0x00, 0x10, 0x00, 0x00, 0x45, 0x00, 0xB6, 0x00, 0x00,
                                        0x42, 0x00, 0x10, 0x00, 0x00}));
  EXPECT_EQ(qmalive(), 1) << "the server is back in its loop";
}

TEST_F(Qmserver, LecturaCortadaConservaLoQueLlego) {
  placa.memoria[0x20] = 0xA1;
  placa.memoria[0x21] = 0xB2;
  placa.memoria[0x22] = 0xC3;
  placa.respuestas_lectura = 2;
  byte buff[4] = {0x111, 0x222, 0x333, 0x444};
  auto inicio = reloj::now();
  EXPECT_EQ(qmreceive_block(0x20, 4, buff, contar), 0);
  double s = segundos_desde(inicio);
  EXPECT_EQ(buff[0], 0xA1);
  EXPECT_EQ(buff[1], 0xB2);
  EXPECT_EQ(buff[2], 0) << "the element that timed out";
  EXPECT_EQ(buff[3], 0x444) << "elements after it are untouched";
  EXPECT_EQ(llamadas, 2);
  EXPECT_GE(s, 0.2746);
  EXPECT_LE(s, 0.330 + 0.08);
}

// The reply to a read is its bytes and nothing else: a stray byte beside it, ahead or
// behind, at once or a little later, fails the read, which a caller must not act on.
TEST_F(Qmserver, UnaLecturaConUnByteDeMasFalla) {
  const struct {
    const char* nombre;
    std::uint16_t tam;
    bool detras;
    int separacion_ms;
  } casos[] = {{"one byte, stray ahead", 1, false, 0},
               {"one byte, stray 2 ms ahead", 1, false, 2},
               {"one byte, stray behind", 1, true, 0},
               {"one byte, stray 3 ms behind", 1, true, 3},
               {"three bytes, stray ahead", 3, false, 0},
               {"three bytes, stray behind", 3, true, 0}};
  placa.memoria[0x1003] = 0xFE;
  placa.memoria[0x1004] = 0x12;
  placa.memoria[0x1005] = 0x34;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    placa.byte_de_mas = 0x00;
    placa.de_mas_detras = c.detras;
    placa.de_mas_separacion = std::chrono::milliseconds(c.separacion_ms);
    byte buff[3] = {};
    EXPECT_EQ(qmreceive_block(0x1003, c.tam, buff, contar), 0);
    control->esperar_entregas();
    byte v = 0;
    EXPECT_EQ(qmreceive_byte(0x1003, &v), 1) << "the next read, with nothing stray, succeeds";
    EXPECT_EQ(v, 0xFE);
  }
}

TEST_F(Qmserver, EcosDeEepromComprobados) {
  const byte datos[] = {0x00, 0x80, 0xFF, 0x7F};
  EXPECT_EQ(qmsave_eeprom(0xB600, 4, datos, contar), 1);
  EXPECT_EQ(llamadas, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(placa.memoria[0xB600 + i], datos[i]);

  llamadas = 0;
  placa.eco_eeprom_erroneo = true;
  control->olvidar();
  EXPECT_EQ(qmsave_eeprom(0xB600, 4, datos, contar), 0);
  EXPECT_EQ(llamadas, 0);
  EXPECT_EQ(control->enviados(), (bytes{0x45, 0x00, 0xB6, 0x04, 0x00, 0x00})) << "stops at the first wrong echo";
}

TEST_F(Qmserver, EepromSinEcoVencePasados31Incrementos) {
  placa.encendida = false;
  const byte datos[] = {0x55, 0x66};
  auto inicio = reloj::now();
  EXPECT_EQ(qmsave_eeprom(0xB600, 2, datos, contar), 0);
  double s = segundos_desde(inicio);
  EXPECT_EQ(llamadas, 0);
  EXPECT_GE(s, 1.6477);
  EXPECT_LE(s, 1.703 + 0.1);
}

TEST_F(Qmserver, EnviosLlevanLosOchoBitsBajos) {
  const byte datos[] = {0x1FF, 0x280, 0xFF00};
  qmsend_block(0x0040, 3, datos, contar);
  auto env = control->enviados();
  EXPECT_EQ(bytes(env.end() - 3, env.end()), (bytes{0xFF, 0x80, 0x00}));
  EXPECT_EQ(llamadas, 3);
}

}  // namespace
