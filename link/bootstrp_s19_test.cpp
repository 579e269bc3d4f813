#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <thread>
#include <string>
#include <vector>

#include "link/bootstrp.h"
#include "link/bootstrp_errores.h"
#include "link/linea_prueba.h"
#include "link/placa_prueba.h"
#include "link/qmserver.h"
#include "link/serie.h"
#include "link/serie_interno.h"
#include "platform/reloj.h"
#include "s19/s19.h"
#include "s19/s19_prueba.h"
#include "sim/linea_sim.h"
#include "sim/qmserver_imagen.h"

namespace {

using prueba_s19::registro;

int llamadas = 0;
void contar() { ++llamadas; }

std::string texto(const char* t) { return t == nullptr ? "(null)" : t; }

struct trozo {
  unsigned dir;
  std::vector<byte> datos;
};

class CargaS19 : public ::testing::Test {
 protected:
  void SetUp() override {
    ctl = abrir_linea_prueba();
    llamadas = 0;
  }
  void TearDown() override {
    serie_reiniciar();
    liberar_s19(&img);
  }

  // Reads the records through an S19 file, as a caller would.
  void leer(const std::vector<trozo>& trozos) {
    std::string t;
    for (const auto& r : trozos) t += registro(r.dir, r.datos);
    std::string nombre = dir.escribir("prog.s19", t + "S9030000FC\r\n");
    nombre.resize(nombre.size() + 5);
    ASSERT_EQ(abrir_s19(nombre.data(), &img, 1), 1) << texto(geterrors19());
  }

  void con_placa() { placa.conectar(*ctl); }

  placa_prueba placa;
  carpeta_temporal dir;
  std::shared_ptr<control_linea> ctl;
  sfichs19 img{0, 0, nullptr};
};

struct caso_rechazo {
  const char* nombre;
  std::vector<trozo> trozos;
  int codigo;
};

TEST_F(CargaS19, RechazoSinTocarLaLinea) {
  const char* const textos[] = {"", "", "", "", "", "El programa no es para la RAM interna",
                                "El programa desborda los 256 bytes de la RAM interna"};
  const caso_rechazo casos[] = {
      {"EEPROM", {{0xB600, {0x86, 0x55}}}, 5},
      {"0xC000", {{0xC000, {0x86, 0x55}}}, 5},
      {"0x0100", {{0x0100, {0x01}}}, 5},
      {"pasa de 0x00FF", {{0x00F0, std::vector<byte>(17, 0x01)}}, 6},
      {"segundo registro en 0xB600", {{0x0000, {0x01}}, {0xB600, {0x02}}}, 6},
      {"vectores en 0xFFFE", {{0x0000, {0x01}}, {0xFFFE, {0x00, 0x00}}}, 6},
  };
  con_placa();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    leer(c.trozos);
    llamadas = 0;
    EXPECT_EQ(cargars19_ramint(img, contar), 0);
    EXPECT_EQ(texto(getloaderror()), textos[c.codigo]);
    EXPECT_EQ(llamadas, 0);
    // No rate change, no DTR pulse, no byte.
    EXPECT_TRUE(ctl->eventos().empty());
    liberar_s19(&img);
  }
}

struct caso_carga {
  const char* nombre;
  std::vector<trozo> trozos;
};

void PrintTo(const caso_carga& c, std::ostream* os) { *os << c.nombre; }

std::vector<byte> bajando(int n) {
  std::vector<byte> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<byte>(0xFF - i);
  return v;
}

const caso_carga casos_carga[] = {
    {"sin_registros", {}},
    {"parte_de_la_RAM", {{0x0010, {0x8E, 0x00, 0xFF}}, {0x0080, {0x00, 0x7F, 0x80, 0xFF}}}},
    {"ultimo_byte_en_0x00FF", {{0x00DB, bajando(37)}}},
    {"desde_0x0000", {{0x0000, bajando(37)}, {0x0025, bajando(37)}}},
};

// Each case waits for a reset pulse; as separate tests they run side by side.
class CargaS19Imagen : public CargaS19, public ::testing::WithParamInterface<caso_carga> {};

TEST_P(CargaS19Imagen, DescargaLaImagenEntera) {
  const caso_carga& c = GetParam();
  con_placa();
  leer(c.trozos);
  ctl->olvidar();
  llamadas = 0;
  ASSERT_EQ(cargars19_ramint(img, contar), 1) << texto(getloaderror());
  EXPECT_EQ(getloaderror(), nullptr);
  EXPECT_EQ(llamadas, 256);

  // 0xFF, then all 256 places, zero where the program puts nothing.
  std::vector<std::uint8_t> esperado(257, 0);
  esperado[0] = 0xFF;
  for (const auto& r : c.trozos)
    for (std::size_t i = 0; i < r.datos.size(); ++i)
      esperado[1 + r.dir + i] = static_cast<std::uint8_t>(r.datos[i]);
  EXPECT_EQ(ctl->enviados(), esperado);
  EXPECT_EQ(placa.cargado, std::vector<std::uint8_t>(esperado.begin() + 1, esperado.end()));
  // The download runs at 7680 baud.
  auto ev = ctl->eventos();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev[0], (evento_prueba{evento_prueba::e_baudios, 7680}));
}

INSTANTIATE_TEST_SUITE_P(Casos, CargaS19Imagen, ::testing::ValuesIn(casos_carga),
                         [](const auto& i) { return std::string(i.param.nombre); });

TEST_F(CargaS19, SinPlacaNoHayBreak) {
  placa.encendida = false;
  con_placa();
  leer({{0x0000, {0x86, 0x55}}});
  EXPECT_EQ(cargars19_ramint(img, contar), 0);
  EXPECT_EQ(texto(getloaderror()), "No se recibe señal de BREAK");
  EXPECT_TRUE(ctl->enviados().empty());
  EXPECT_EQ(llamadas, 0);
}

TEST_F(CargaS19, FalloDeLaDescargaSeDevuelve) {
  // The download's own failures come back unchanged.
  placa.eco_erroneo = 3;
  con_placa();
  leer({{0x0000, {0x10, 0x20, 0x30, 0x40, 0x50}}});
  EXPECT_EQ(cargars19_ramint(img, contar), 0);
  EXPECT_EQ(texto(getloaderror()), "Fallo en la transmisión");
  EXPECT_EQ(llamadas, 3);
}

TEST_F(CargaS19, CodigoUnoEsElMensajeDelLector) {
  // A failed reading leaves its message with the reader.
  std::string falta = dir.de("no_existe.s19");
  falta.resize(falta.size() + 5);
  ASSERT_EQ(abrir_s19(falta.data(), &img, 1), 0);
  fijar_nerror_bootstrp(1);
  EXPECT_EQ(getloaderror(), geterrors19());
  EXPECT_EQ(texto(getloaderror()), "Archivo no encontrado o error al abrir el archivo");

  leer({});
  fijar_nerror_bootstrp(1);
  EXPECT_EQ(getloaderror(), nullptr);
  fijar_nerror_bootstrp(0);
}

// The values written to PORTB, in order, as the simulated board's trace shows them.
std::vector<unsigned> escrituras_portb(const std::string& traza) {
  std::vector<unsigned> v;
  std::string t = prueba_s19::leer_todo(traza);
  const std::string marca = "\"ev\": \"write\", \"addr\": 4100, \"val\": ";
  for (std::size_t i = t.find(marca); i != std::string::npos; i = t.find(marca, i + 1))
    v.push_back(static_cast<unsigned>(std::stoul(t.substr(i + marca.size()))));
  return v;
}

TEST(CargaS19Simulada, ProgramaEnsambladoCorreEnLaRam) {
  // Copies all of internal RAM, its own code included, to PORTB one byte at a time.
  const char* fuente =
      "        .text\n"
      "inicio: ldx   #0\n"
      "otro:   ldaa  0,x\n"
      "        staa  0x1004\n"
      "        inx\n"
      "        cpx   #0x0100\n"
      "        bne   otro\n"
      "fin:    bra   fin\n"
      "tabla:  .byte 0xa5,0x5a,0x01,0x80,0xff,0x7f,0x10,0x20,0x30,0x40,0x50,0x60,0x70\n"
      "        .ascii \"cargado desde un fichero S19\"\n";
  carpeta_temporal d;
  ASSERT_TRUE(prueba_s19::ensamblar(d, fuente, 0x0000));
  // srec_cat writes bare line feeds.
  ASSERT_TRUE(prueba_s19::ejecutar("cd '" + d.ruta().string() + "' && srec_cat prog.bin -binary "
                                   "-execution-start-address=0 -o prog.s19 -motorola "
                                   "-disable=header -disable=data-count"));
  std::string bin = prueba_s19::leer_todo(d.de("prog.bin"));
  ASSERT_GT(bin.size(), 37u);
  std::string nombre = d.de("prog");  // ".S19" is appended
  ASSERT_EQ(std::rename(d.de("prog.s19").c_str(), d.de("prog.S19").c_str()), 0);
  nombre.resize(nombre.size() + 5);
  sfichs19 img;
  ASSERT_EQ(abrir_s19(nombre.data(), &img, 1), 1) << texto(geterrors19());
  EXPECT_GT(getnregs19(img), 1);

  serie_reiniciar();
  const std::string traza = d.de("traza.jsonl");
  std::string error;
  auto l = abrir_linea_sim("traza=" + traza, imagen_servidor.data(), serie(), error);
  ASSERT_TRUE(l) << error;
  serie_abrir_linea(std::move(l));
  // As velkocarga does: the BREAK with which the board starts when the line opens
  // must arrive before the loader empties the buffer, or it is taken for an echo.
  retardo_ms(100);
  llamadas = 0;
  int r = cargars19_ramint(img, contar);
  cerrar_s19(img);
  ASSERT_EQ(r, 1) << texto(getloaderror());
  EXPECT_EQ(llamadas, 256);

  std::vector<unsigned> esperado(256, 0);
  for (std::size_t i = 0; i < bin.size(); ++i) esperado[i] = static_cast<unsigned char>(bin[i]);
  // The program needs a few milliseconds; the limit only stops a hung run.
  std::vector<unsigned> visto;
  for (int i = 0; i < 200 && visto.size() < 256; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    visto = escrituras_portb(traza);
  }
  serie_reiniciar();
  ASSERT_GE(visto.size(), 256u);
  visto.resize(256);
  EXPECT_EQ(visto, esperado);
}

}  // namespace
