#include "link/bootstrp.h"

#include <gtest/gtest.h>

#include <string>

#include "link/bootstrp_errores.h"
#include "link/placa_prueba.h"
#include "link/qmserver.h"
#include "link/serie.h"
#include "link/serie_interno.h"
#include "platform/reloj.h"
#include "sim/qmserver_imagen.h"

namespace {

int llamadas = 0;
void contar() { ++llamadas; }

double segundos_desde(reloj::time_point t0) { return std::chrono::duration<double>(reloj::now() - t0).count(); }

const evento_prueba baudios7680{evento_prueba::e_baudios, 7680};
const evento_prueba dtr_alto{evento_prueba::e_dtr, 1};
const evento_prueba dtr_bajo{evento_prueba::e_dtr, 0};

class Bootstrp : public ::testing::Test {
 protected:
  void SetUp() override {
    control = abrir_linea_prueba();
    placa.conectar(*control);
    llamadas = 0;
    fijar_nerror_bootstrp(0);
  }
  void TearDown() override { serie_reiniciar(); }

  std::vector<std::uint8_t> descarga(const byte* img, std::size_t hasta) {
    std::vector<std::uint8_t> v{0xFF};
    for (std::size_t i = 0; i < hasta; ++i) v.push_back(static_cast<std::uint8_t>(img[i] & 0xFF));
    return v;
  }

  std::shared_ptr<control_linea> control;
  placa_prueba placa;
};

TEST_F(Bootstrp, DescargaLaImagenDelServidor) {
  EXPECT_EQ(cargar_ramint(imagen_servidor.data(), contar), 1);
  EXPECT_EQ(llamadas, 256);
  EXPECT_EQ(getloaderror(), nullptr);
  EXPECT_EQ(placa.cargado, std::vector<std::uint8_t>(imagen_servidor.begin(), imagen_servidor.end()));
  auto ev = control->eventos();
  ASSERT_GE(ev.size(), 3u);
  EXPECT_EQ(std::vector<evento_prueba>(ev.begin(), ev.begin() + 3), (std::vector<evento_prueba>{baudios7680, dtr_alto, dtr_bajo}));
  EXPECT_EQ(control->enviados(), descarga(imagen_servidor.data(), 256));
  EXPECT_EQ(ev.back().tipo, evento_prueba::e_byte) << "the line stays at 7680 baud";
}

TEST_F(Bootstrp, BytesViejosAntesDelResetSeDescartan) {
  control->entregar({0x12, 0x34});
  control->esperar_entregas();
  EXPECT_EQ(cargar_ramint(imagen_servidor.data(), contar), 1);
  EXPECT_EQ(llamadas, 256);
}

TEST_F(Bootstrp, SinPlacaDaCodigo4TrasElPulsoY41Incrementos) {
  placa.encendida = false;
  auto inicio = reloj::now();
  EXPECT_EQ(cargar_ramint(imagen_servidor.data(), contar), 0);
  double s = segundos_desde(inicio);
  EXPECT_GE(s, 0.3 + 2.197);
  EXPECT_LE(s, 0.3 + 2.252 + 0.15);
  EXPECT_EQ(llamadas, 0);
  EXPECT_EQ(control->eventos(), (std::vector<evento_prueba>{baudios7680, dtr_alto, dtr_bajo}));
  EXPECT_STREQ(getloaderror(), "No se recibe señal de BREAK");
}

TEST_F(Bootstrp, PlacaQueNuncaDevuelveElEcoDaCodigo2EnLaEntrada0) {
  placa.sin_eco = true;
  EXPECT_EQ(cargar_ramint(imagen_servidor.data(), contar), 0);
  EXPECT_EQ(llamadas, 0);
  EXPECT_EQ(control->enviados(), descarga(imagen_servidor.data(), 1));
  EXPECT_STREQ(getloaderror(), "La tarjeta QM6811 no responde");
}

TEST_F(Bootstrp, BreakPendienteCuentaParaLaDescarga) {
  // A BREAK left from before counts; with nobody echoing, entry 0 fails.
  placa.encendida = false;
  control->entregar_break();
  control->esperar_entregas();
  EXPECT_EQ(cargar_ramint(imagen_servidor.data(), contar), 0);
  EXPECT_STREQ(getloaderror(), "La tarjeta QM6811 no responde");
  EXPECT_EQ(control->enviados(), descarga(imagen_servidor.data(), 1));
}

TEST_F(Bootstrp, EcoErroneoParaConCodigo3TrasKLlamadas) {
  for (int k : {0, 1, 137, 255}) {
    SCOPED_TRACE(k);
    SetUp();
    placa.eco_erroneo = k;
    EXPECT_EQ(cargar_ramint(imagen_servidor.data(), contar), 0);
    EXPECT_EQ(llamadas, k);
    EXPECT_EQ(control->enviados(), descarga(imagen_servidor.data(), static_cast<std::size_t>(k) + 1));
    EXPECT_STREQ(getloaderror(), "Fallo en la transmisión");
  }
}

TEST_F(Bootstrp, EntradaMayorQue255EnviaSusBitsBajosYFalla) {
  std::array<byte, 256> img = imagen_servidor;
  img[10] = 0x1AB;
  EXPECT_EQ(cargar_ramint(img.data(), contar), 0);
  EXPECT_EQ(llamadas, 10);
  auto env = control->enviados();
  ASSERT_EQ(env.size(), 12u);
  EXPECT_EQ(env.back(), 0xAB);
  EXPECT_STREQ(getloaderror(), "Fallo en la transmisión");
}

TEST_F(Bootstrp, TextosDeErrorPorCodigo) {
  const struct {
    std::int16_t codigo;
    const char* texto;
  } casos[] = {
      {2, "La tarjeta QM6811 no responde"},
      {3, "Fallo en la transmisión"},
      {4, "No se recibe señal de BREAK"},
      {5, "El programa no es para la RAM interna"},
      {6, "El programa desborda los 256 bytes de la RAM interna"},
      {7, ""},
      {8, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    fijar_nerror_bootstrp(c.codigo);
    ASSERT_NE(getloaderror(), nullptr);
    EXPECT_STREQ(getloaderror(), c.texto);
  }
  fijar_nerror_bootstrp(0);
  EXPECT_EQ(getloaderror(), nullptr);
}

TEST_F(Bootstrp, ArranquesResidentesEnvianSuByteTrasElBreak) {
  const struct {
    const char* nombre;
    int (*operacion)();
    int byte_esperado;
  } casos[] = {{"okreset", okreset, -1}, {"jump_eeprom", jump_eeprom, 0x00}, {"jump_ram", jump_ram, 0x55}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    SetUp();
    fijar_nerror_bootstrp(3);
    EXPECT_EQ(c.operacion(), 1);
    std::vector<evento_prueba> esperado{dtr_alto, dtr_bajo};
    if (c.byte_esperado >= 0) esperado.push_back({evento_prueba::e_byte, static_cast<unsigned>(c.byte_esperado)});
    EXPECT_EQ(control->eventos(), esperado) << "no rate change, nothing else sent";
    EXPECT_EQ(placa.byte_arranque, c.byte_esperado);
    EXPECT_STREQ(getloaderror(), "Fallo en la transmisión") << "the error number is left alone";
  }
}

TEST_F(Bootstrp, ArranquesResidentesSinPlacaNoEnvianNada) {
  const struct {
    const char* nombre;
    int (*operacion)();
  } casos[] = {{"okreset", okreset}, {"jump_eeprom", jump_eeprom}, {"jump_ram", jump_ram}};
  placa.encendida = false;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    control->olvidar();
    auto inicio = reloj::now();
    EXPECT_EQ(c.operacion(), 0);
    double s = segundos_desde(inicio);
    EXPECT_GE(s, 0.3 + 0.2197);  // the pulse, then 5 tick increments
    EXPECT_LE(s, 0.3 + 0.2746 + 0.1);
    EXPECT_EQ(control->eventos(), (std::vector<evento_prueba>{dtr_alto, dtr_bajo}));
  }
}

}  // namespace
