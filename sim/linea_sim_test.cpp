#include "sim/linea_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/temporal.h"
#include "sim/qmserver_imagen.h"
#include "sim/receptor_prueba.h"

namespace {

using namespace std::chrono_literals;

using prueba_linea::receptor_prueba;
using prueba_linea::rotura;

std::vector<std::string> lineas(const std::string& ruta) {
  std::ifstream f(ruta);
  std::vector<std::string> r;
  for (std::string l; std::getline(f, l);) r.push_back(l);
  return r;
}

bool contiene(const std::vector<std::string>& v, const std::string& s) {
  for (const auto& l : v)
    if (l.find(s) != std::string::npos) return true;
  return false;
}

struct LineaSim : testing::Test {
  carpeta_temporal carpeta;  // first in, last out: the line closes its files before the folder goes
  receptor_prueba rx;
  std::unique_ptr<linea> l;
  std::string traza;

  void abrir(const std::string& opciones) {
    std::string error;
    l = abrir_linea_sim(opciones, imagen_servidor.data(), rx, error);
    ASSERT_TRUE(l) << error;
  }
  void abrir_servidor(const std::string& mas = "") {
    traza = carpeta.de("traza.jsonl");
    abrir("cargada,traza=" + traza + mas);
    l->fijar_baudios(9600);
  }
  void palabra(std::uint16_t v) {
    l->enviar(static_cast<std::uint8_t>(v & 0xFF));
    l->enviar(static_cast<std::uint8_t>(v >> 8));
  }
  void escribir(std::uint16_t dir, const std::vector<std::uint8_t>& datos) {
    l->enviar('B');
    palabra(dir);
    palabra(static_cast<std::uint16_t>(datos.size()));
    for (auto d : datos) l->enviar(d);
  }
  std::vector<int> leer(std::uint16_t dir, std::uint16_t n) {
    rx.vaciar();
    l->enviar('A');
    palabra(dir);
    palabra(n);
    std::vector<int> r;
    for (int i = 0; i < n; ++i) {
      auto c = rx.esperar();
      if (!c) break;
      r.push_back(*c);
    }
    return r;
  }
  bool vivo() {
    rx.vaciar();
    l->enviar('D');
    auto c = rx.esperar(500ms);
    return c && *c == 0x4A;
  }
  void reset() {
    l->dtr(true);
    std::this_thread::sleep_for(20ms);
    l->dtr(false);
  }
};

TEST_F(LineaSim, AlAbrirYTrasElPulsoDeResetLlegaUnBreak) {
  abrir("");
  l->fijar_baudios(7680);
  EXPECT_EQ(rx.esperar(), rotura) << "power-on with DTR low";
  reset();
  EXPECT_EQ(rx.esperar(), rotura) << "after the DTR pulse";
  EXPECT_EQ(rx.esperar(100ms), std::nullopt) << "a BREAK is one event, not a zero byte";
}

TEST_F(LineaSim, DescargaDelServidorConEcoYLuegoResponde) {
  traza = carpeta.de("traza.jsonl");
  abrir("traza=" + traza);
  l->fijar_baudios(7680);
  ASSERT_EQ(rx.esperar(), rotura);
  reset();
  ASSERT_EQ(rx.esperar(), rotura);
  std::this_thread::sleep_for(100ms);
  l->enviar(0xFF);
  for (int i = 0; i < 256; ++i) {
    l->enviar(static_cast<std::uint8_t>(imagen_servidor[static_cast<std::size_t>(i)]));
    auto eco = rx.esperar();
    ASSERT_TRUE(eco) << "no echo for byte " << i;
    ASSERT_EQ(*eco, imagen_servidor[static_cast<std::size_t>(i)]) << "byte " << i;
  }
  EXPECT_EQ(rx.esperar(50ms), std::nullopt) << "0xFF itself is not echoed";
  std::this_thread::sleep_for(100ms);
  l->fijar_baudios(9600);
  EXPECT_TRUE(vivo());
  l->cerrar();
  auto t = lineas(traza);
  EXPECT_TRUE(contiene(t, "\"ev\": \"boot\", \"val\": 255"));
  EXPECT_TRUE(contiene(t, "\"ev\": \"write\", \"addr\": 4139, \"val\": 48")) << "the server sets BAUD to $30";
  EXPECT_TRUE(contiene(t, "\"ev\": \"dtr\", \"val\": 1"));
  EXPECT_TRUE(contiene(t, "\"ev\": \"reset\""));
  EXPECT_TRUE(contiene(t, "\"ev\": \"break\""));
}

TEST_F(LineaSim, ServidorEscribeYLeeRamYPuertos) {
  abrir_servidor();
  ASSERT_TRUE(vivo());
  const std::vector<std::uint8_t> datos = {0x00, 0x7F, 0x80, 0xFF, 0x5A};
  escribir(0x00C0, datos);
  EXPECT_EQ(leer(0x00C0, 5), std::vector<int>(datos.begin(), datos.end()));

  // The seven initialisation writes, then outputs and motors, read back from the ports.
  escribir(0x1008, {0x00});
  escribir(0x1028, {0x00});
  escribir(0x1009, {0xFF});
  escribir(0x1026, {0x80});
  escribir(0x1000, {0x00});
  escribir(0x1004, {0x00});
  escribir(0x1008, {0x10});
  escribir(0x1000, {0x88});
  escribir(0x1004, {0x0D});
  EXPECT_EQ(leer(0x1004, 1), std::vector<int>{0x0D});
  EXPECT_EQ(leer(0x1000, 1), std::vector<int>{0x88});
  // Port D: the output latch on bits 2-5, RxD and TxD idle high on bits 0-1.
  EXPECT_EQ(leer(0x1008, 1), std::vector<int>{0x13});
  EXPECT_EQ(leer(0x1003, 1), std::vector<int>{0xFF}) << "inputs released";
  l->cerrar();
  auto t = lineas(traza);
  for (const char* w : {"\"addr\": 4104, \"val\": 16", "\"addr\": 4136, \"val\": 0", "\"addr\": 4105, \"val\": 255",
                        "\"addr\": 4134, \"val\": 128", "\"addr\": 4096, \"val\": 136", "\"addr\": 4100, \"val\": 13"})
    EXPECT_TRUE(contiene(t, std::string("\"ev\": \"write\", ") + w)) << w;
  EXPECT_FALSE(contiene(t, "\"addr\": 192")) << "RAM writes are not traced";
}

TEST_F(LineaSim, ServidorProgramaLaEEPROM) {
  abrir_servidor();
  ASSERT_TRUE(vivo());
  const std::vector<std::uint8_t> datos = {0x12, 0xA5, 0x00};
  rx.vaciar();
  l->enviar('E');
  palabra(0xB610);
  palabra(static_cast<std::uint16_t>(datos.size()));
  auto inicio = std::chrono::steady_clock::now();
  for (auto d : datos) {
    l->enviar(d);
    EXPECT_EQ(rx.esperar(), d);
  }
  auto lapso = std::chrono::steady_clock::now() - inicio;
  // Erase and program delays, about 40 ms a byte.
  EXPECT_GT(lapso, 2 * 35ms);
  // The echo goes out before the byte is programmed: give the last one its time
  // before the next command, which the server would not read meanwhile.
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(leer(0xB610, 3), std::vector<int>(datos.begin(), datos.end()));
  EXPECT_EQ(leer(0xB613, 1), std::vector<int>{0xFF}) << "erased EEPROM";
  l->cerrar();
  auto t = lineas(traza);
  EXPECT_TRUE(contiene(t, "\"ev\": \"eeprom\", \"addr\": 46608, \"val\": 18"));
  EXPECT_TRUE(contiene(t, "\"ev\": \"eeprom\", \"addr\": 46610, \"val\": 0"));
  EXPECT_TRUE(contiene(t, "\"addr\": 4155, \"val\": 23")) << "PPROG $17";
}

TEST_F(LineaSim, SaltoAlBucleYOrdenDesconocida) {
  abrir_servidor();
  ASSERT_TRUE(vivo());
  l->enviar('C');
  palabra(0x0012);
  EXPECT_TRUE(vivo()) << "jump back into the command loop";
  l->enviar(0x99);
  EXPECT_EQ(rx.esperar(200ms), std::nullopt);
  EXPECT_TRUE(vivo());
  // A jump elsewhere stops the server: here into a loop on itself.
  escribir(0x00F8, {0x20, 0xFE});
  l->enviar('C');
  palabra(0x00F8);
  EXPECT_FALSE(vivo());
}

TEST_F(LineaSim, ByteAOtroRitmoNoLlegaComoEs) {
  abrir_servidor();
  ASSERT_TRUE(vivo());
  l->fijar_baudios(1200);
  l->enviar('D');
  std::this_thread::sleep_for(100ms);
  l->fijar_baudios(9600);
  std::this_thread::sleep_for(50ms);
  l->cerrar();
  // The server answers an alive query by writing 0x4A into SCDR ($102F): once for the
  // query at the right rate, never for the frame it took at another.
  int respuestas = 0;
  for (const std::string& linea : lineas(traza))
    if (contiene({linea}, "\"ev\": \"write\", \"addr\": 4143, \"val\": 74")) ++respuestas;
  EXPECT_EQ(respuestas, 1);
}

TEST_F(LineaSim, EntradasDesdeOpcionYGuion) {
  std::string guion = carpeta.de("guion.txt");
  std::ofstream(guion) << "# inputs\n0 entrada 1 on\n300 entradas 0F\r\n400 entrada 8 on\n";
  abrir_servidor(",entradas=7E,guion=" + guion);
  ASSERT_TRUE(vivo());
  EXPECT_EQ(leer(0x1003, 1), std::vector<int>{0x7E}) << "entrada 1 on keeps bit 0 low";
  std::this_thread::sleep_for(450ms);
  EXPECT_EQ(leer(0x1003, 1), std::vector<int>{0x0F & 0x7F});
  l->cerrar();
  // The option's level, then each change the scenario makes: "entrada 1 on" and
  // "entrada 8 on" find their pin already low and change nothing.
  std::vector<std::string> niveles;
  for (const std::string& linea : lineas(traza))
    if (contiene({linea}, "\"ev\": \"entradas\"")) niveles.push_back(linea.substr(linea.find("\"val\"")));
  EXPECT_EQ(niveles, (std::vector<std::string>{"\"val\": 126}", "\"val\": 15}"}));
}

TEST_F(LineaSim, GuionApagaEnciendeYMeteRuido) {
  std::string guion = carpeta.de("guion.txt");
  std::ofstream(guion) << "100 ruido 77\n200 apagar\n1000 encender\n";
  abrir_servidor(",guion=" + guion);
  EXPECT_EQ(rx.esperar(), 0x77) << "a stray byte at the server's 9600";
  std::this_thread::sleep_for(150ms);
  EXPECT_FALSE(vivo()) << "switched off";
  l->fijar_baudios(7680);
  EXPECT_EQ(rx.esperar(1000ms), rotura) << "switched on again: bootstrap BREAK";
  l->fijar_baudios(9600);
  EXPECT_FALSE(vivo()) << "RAM lost: only the firmware answers now";
  l->cerrar();
  auto t = lineas(traza);
  EXPECT_TRUE(contiene(t, "\"ev\": \"power\", \"val\": 0"));
  EXPECT_TRUE(contiene(t, "\"ev\": \"power\", \"val\": 1"));
}

TEST_F(LineaSim, ApagadaNoDaNada) {
  abrir("apagada");
  l->fijar_baudios(7680);
  EXPECT_EQ(rx.esperar(200ms), std::nullopt);
  reset();
  l->enviar(0xFF);
  l->enviar(0x12);
  EXPECT_EQ(rx.esperar(200ms), std::nullopt);
}

TEST_F(LineaSim, ArranqueConCeroYCincuentaYCinco) {
  // Both start bytes lead into the server: 0x55 straight to the program left in
  // RAM, 0x00 through a jump programmed into the EEPROM.
  abrir_servidor();
  ASSERT_TRUE(vivo());
  l->fijar_baudios(7680);
  reset();
  ASSERT_EQ(rx.esperar(), rotura);
  l->enviar(0x55);
  std::this_thread::sleep_for(20ms);
  l->fijar_baudios(9600);
  EXPECT_TRUE(vivo()) << "0x55 runs the program left in RAM";

  // 0x00 runs the EEPROM: a JMP $0012 programmed at $B600 leads into the server loop.
  rx.vaciar();
  l->enviar('E');
  palabra(0xB600);
  palabra(3);
  for (std::uint8_t d : {0x7E, 0x00, 0x12}) {
    l->enviar(d);
    ASSERT_EQ(rx.esperar(), d);
  }
  std::this_thread::sleep_for(60ms);
  l->fijar_baudios(7680);
  reset();
  ASSERT_EQ(rx.esperar(), rotura);
  l->enviar(0x00);
  std::this_thread::sleep_for(20ms);
  // The SCI is still at E/256: the server's loop entered at $0012 never set BAUD.
  EXPECT_TRUE(vivo());
  l->cerrar();
  auto t = lineas(traza);
  EXPECT_TRUE(contiene(t, "\"ev\": \"boot\", \"val\": 85"));
  EXPECT_TRUE(contiene(t, "\"ev\": \"boot\", \"val\": 0"));
}

TEST_F(LineaSim, CerrarDejaLlegarLoYaEnviado) {
  abrir_servidor();
  ASSERT_TRUE(vivo());
  escribir(0x1004, {0x0C});
  l->cerrar();
  EXPECT_TRUE(contiene(lineas(traza), "\"ev\": \"write\", \"addr\": 4100, \"val\": 12"));
}

// The board on a robot: the motor pins that the server writes drive it onto a line,
// whose sensors pull the input pins low beside the option's own hold; the trace
// follows the robot.
TEST_F(LineaSim, ElMundoDesdeLosMotoresHastaLasEntradas) {
  std::string mundo = carpeta.de("pista.mundo");
  std::ofstream(mundo) << "suelo 300 150\nlinea 2 100 0 100 150\ninicio 85 75 0\n";
  abrir_servidor(",entradas=7F,mundo=" + mundo);
  ASSERT_TRUE(vivo());
  EXPECT_EQ(leer(0x1003, 1), std::vector<int>{0x7F}) << "off the line: only input 8, held by the option";
  escribir(0x1004, {0x0F});  // motors 1 and 2 on, DERECHA: both wheels forward
  // From x 85 the sensors, 6.5 cm ahead, reach the line's edge at 99 after 7.5 cm: under half a second.
  auto inicio = std::chrono::steady_clock::now();
  std::vector<int> v;
  while (std::chrono::steady_clock::now() - inicio < 3s) {
    v = leer(0x1003, 1);
    if (v == std::vector<int>{0x73}) break;
  }
  EXPECT_EQ(v, std::vector<int>{0x73}) << "inputs 3 and 4 on over the line, input 8 still held";
  escribir(0x1004, {0x00});
  std::this_thread::sleep_for(100ms);
  l->cerrar();
  std::vector<double> xs;
  bool nivel = false;
  for (const std::string& linea : lineas(traza)) {
    if (contiene({linea}, "\"ev\": \"robot\"")) xs.push_back(std::stod(linea.substr(linea.find("\"x\": ") + 5)));
    nivel = nivel || contiene({linea}, "\"ev\": \"entradas\", \"val\": 115");
  }
  ASSERT_GE(xs.size(), 3u);
  EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end())) << "forward all the way";
  EXPECT_GT(xs.back(), 92.4);
  EXPECT_LT(xs.back(), 100) << "stopped soon after the motors";
  EXPECT_TRUE(nivel) << "the sensors' change traced as the input pins' level";
}

}  // namespace
