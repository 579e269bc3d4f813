// The EEPROM write of the loader against a scripted server: only the places the
// program fills are written, each echo is checked, everything is read back and
// compared, and a fault names its address.
#include <gtest/gtest.h>

#include <string>

#include "driver/velkocarga.h"
#include "link/placa_prueba.h"
#include "link/qmclient.h"
#include "link/serie_interno.h"

namespace {

class GrabarEeprom : public ::testing::Test {
 protected:
  void SetUp() override {
    reiniciar_qmclient();
    control = abrir_linea_prueba();
    placa.modo = placa_prueba::m_servidor;
    placa.conectar(*control);
    ASSERT_EQ(check_conexion(), 1);
    // Two runs with a gap between them: $B600-$B604 and $B610-$B611.
    for (int k = 0; k < 5; ++k) poner(k, 0xC0 + k);
    poner(0x10, 0x7E);
    poner(0x11, 0x00);
  }
  void TearDown() override {
    serie_reiniciar();
    reiniciar_qmclient();
  }
  void poner(int k, byte v) {
    imagen[static_cast<std::size_t>(k)] = v;
    ocupado[static_cast<std::size_t>(k)] = 1;
  }
  // The result, and what it printed.
  bool grabar(std::string& salida) {
    ::testing::internal::CaptureStdout();
    bool r = grabar_eeprom(imagen, ocupado);
    salida = ::testing::internal::GetCapturedStdout();
    return r;
  }

  std::shared_ptr<control_linea> control;
  placa_prueba placa;
  imagen_eeprom imagen{};
  imagen_eeprom ocupado{};
};

TEST_F(GrabarEeprom, EscribeSoloLoQueLlenaElProgramaYLoVerifica) {
  placa.memoria.fill(0x77);
  std::string salida;
  ASSERT_TRUE(grabar(salida)) << salida;
  for (int k = 0; k < 5; ++k) EXPECT_EQ(placa.memoria[0xB600u + k], 0xC0 + k) << k;
  EXPECT_EQ(placa.memoria[0xB610], 0x7E);
  EXPECT_EQ(placa.memoria[0xB611], 0x00);
  EXPECT_EQ(placa.memoria[0xB605], 0x77) << "a place between the runs was written";
  EXPECT_EQ(placa.memoria[0xB612], 0x77);
  EXPECT_NE(salida.find("VERIFICANDO LA EEPROM........OK!\n\r"), std::string::npos) << salida;
  EXPECT_EQ(salida.find("Error"), std::string::npos) << salida;
}

struct fallo_eeprom {
  const char* nombre;
  void (*preparar)(placa_prueba&);
  const char* linea;
};

void PrintTo(const fallo_eeprom& f, std::ostream* os) { *os << f.nombre; }

class FalloEeprom : public GrabarEeprom, public ::testing::WithParamInterface<fallo_eeprom> {};

TEST_P(FalloEeprom, NombraSuDireccion) {
  placa.memoria.fill(0x77);
  GetParam().preparar(placa);
  std::string salida;
  EXPECT_FALSE(grabar(salida));
  EXPECT_NE(salida.find(GetParam().linea), std::string::npos) << salida;
  EXPECT_EQ(salida.find("OK!\n\r", salida.find("VERIFICANDO")), std::string::npos) << salida;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FalloEeprom,
    ::testing::Values(
        fallo_eeprom{"EcoErroneo", [](placa_prueba& p) { p.eco_eeprom_erroneo = true; },
                     "Error: EEPROM no verificada en la dirección $B600: la tarjeta no devuelve el byte enviado\n\r"},
        fallo_eeprom{"CeldaGastada", [](placa_prueba& p) { p.celda_gastada = 0xB611; },
                     "Error: EEPROM no verificada en la dirección $B611: grabado 00, leído 77\n\r"},
        fallo_eeprom{"LecturaCorta", [](placa_prueba& p) { p.respuestas_lectura = 3; },
                     "Error: EEPROM no verificada en la dirección $B603: la tarjeta no responde\n\r"}),
    [](const ::testing::TestParamInfo<fallo_eeprom>& i) { return std::string(i.param.nombre); });

}  // namespace
