// The simulated board's waveform of a short run: read back by sigrok's UART decoder
// as a logic analyser on the two serial wires would (the download at the bootstrap
// firmware's rates and the server protocol at 9600, byte for byte), and its pins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/qmserver_imagen.h"
#include "sim/vcd_prueba.h"
#include "tests/velko_prueba.h"

namespace {

using bytes = std::vector<std::uint8_t>;

bool hay_sigrok() { return std::system("command -v sigrok-cli >/dev/null 2>&1") == 0; }

// The bytes sigrok's UART decoder takes off one wire of the dump at `baudios`.
// Down to 1 MHz samples: a hundred of them to a bit at 9600.
bytes decodificar(const std::string& vcd, const std::string& hilo, unsigned baudios) {
  std::string orden = "sigrok-cli -i '" + vcd + "' -I vcd:downsample=1000 -P uart:rx=" + hilo +
                      ":baudrate=" + std::to_string(baudios) + " -B uart=rx 2>/dev/null";
  bytes r;
  std::FILE* p = popen(orden.c_str(), "r");
  if (!p) return r;
  for (int c; (c = std::fgetc(p)) != EOF;) r.push_back(static_cast<std::uint8_t>(c));
  EXPECT_EQ(pclose(p), 0) << orden;
  return r;
}

bool contiene(const bytes& todo, const bytes& parte) {
  return std::search(todo.begin(), todo.end(), parte.begin(), parte.end()) != todo.end();
}

std::string hex(const bytes& b) {
  std::string s;
  char c[4];
  for (std::uint8_t x : b) {
    std::snprintf(c, sizeof c, "%02X ", x);
    s += c;
  }
  return s;
}

class ondas : public prueba_velko {};

TEST_F(ondas, SigrokLeeLaCargaYElProtocolo) {
  if (!hay_sigrok()) GTEST_SKIP() << "sigrok-cli is not installed";
  const std::string vcd = carpeta.de("placa.vcd");
  arrancar("SALIDA(1,ON);\n", "vcd=" + vcd);
  ASSERT_TRUE(terminar()) << term.pantalla();

  bytes servidor(imagen_servidor.begin(), imagen_servidor.end());
  bytes carga = {0xFF};
  carga.insert(carga.end(), servidor.begin(), servidor.end());
  // The download: 0xFF and the image at 7680 baud, each byte echoed at the firmware's 7812.5.
  EXPECT_TRUE(contiene(decodificar(vcd, "TXD_PC", 7680), carga)) << "the PC's download";
  EXPECT_TRUE(contiene(decodificar(vcd, "TXD_PLACA", 7812), servidor)) << "the board's echoes";

  // The statement: the alive query and its answer, then the write of 0x10 into PORTD.
  bytes pc = decodificar(vcd, "TXD_PC", 9600);
  bytes placa = decodificar(vcd, "TXD_PLACA", 9600);
  const bytes sentencia = {0x44, 0x42, 0x08, 0x10, 0x01, 0x00, 0x10};
  ASSERT_GE(pc.size(), sentencia.size());
  EXPECT_EQ(bytes(pc.end() - static_cast<std::ptrdiff_t>(sentencia.size()), pc.end()), sentencia) << hex(pc);
  ASSERT_FALSE(placa.empty());
  EXPECT_EQ(placa.back(), 0x4A) << hex(placa);
}

// The pins of the same run, as a viewer shows them: the DTR reset pulse, the
// released inputs high all along, and output 1 lit once, by the statement.
TEST_F(ondas, LasLineasDeLaPlacaConSusNombres) {
  const std::string vcd = carpeta.de("placa.vcd");
  arrancar("SALIDA(1,ON);\n", "vcd=" + vcd);
  ASSERT_TRUE(terminar()) << term.pantalla();
  prueba_vcd::volcado d = prueba_vcd::leer(vcd);
  for (std::size_t i = 1; i < d.marcas.size(); ++i) ASSERT_LT(d.marcas[i - 1], d.marcas[i]) << "timestamps go forwards";

  auto de = [&](const std::string& nombre) {
    std::vector<prueba_vcd::cambio_leido> r;
    for (const auto& c : d.cambios)
      if (c.nombre == nombre) r.push_back(c);
    return r;
  };
  auto salida = de("SALIDA_1");
  ASSERT_EQ(salida.size(), 1u);
  EXPECT_TRUE(salida[0].nivel);
  EXPECT_TRUE(de("SALIDA_2").empty());
  for (int n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    const std::string nombre = "ENTRADA_" + std::to_string(n);
    EXPECT_EQ(de(nombre), (std::vector<prueba_vcd::cambio_leido>{{0, nombre, true}}));
  }
  auto dtr = de("DTR");
  ASSERT_GE(dtr.size(), 2u) << "the reset pulse before the download";
  EXPECT_TRUE(dtr.front().nivel);
  EXPECT_FALSE(dtr.back().nivel);
  EXPECT_LT(dtr.back().t, salida[0].t);
}

}  // namespace
