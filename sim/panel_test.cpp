// The board panel's HTTP surface as a client meets it, on a simulated board that
// runs the server program: the page, the refusals, the state stream after a port
// write, and actions that reach the chip's pins.
#include "sim/panel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "link/qmserver.h"
#include "sim/linea_sim.h"
#include "sim/receptor_prueba.h"
#include "tests/temporal.h"

namespace {

using namespace std::chrono_literals;

using prueba_linea::receptor_prueba;

class Panel : public testing::Test {
 protected:
  carpeta_temporal carpeta;  // first in, last out: the line closes its trace before the folder goes
  receptor_prueba rx;
  std::unique_ptr<linea> l;
  std::string aviso, base, token;
  int puerto = 0;

  void abrir(const std::string& opciones) {
    std::string error;
    l = abrir_linea_sim(opciones, imagen_servidor.data(), rx, error, &aviso);
    ASSERT_TRUE(l) << error;
    l->fijar_baudios(9600);
    // "Panel de la placa: http://127.0.0.1:PORT/?t=" and 32 hex digits, nothing more.
    const std::string prefijo = "Panel de la placa: http://127.0.0.1:";
    ASSERT_EQ(aviso.rfind(prefijo, 0), 0u) << aviso;
    std::size_t barra = aviso.find("/?t=", prefijo.size());
    ASSERT_NE(barra, std::string::npos) << aviso;
    std::string numero = aviso.substr(prefijo.size(), barra - prefijo.size());
    ASSERT_TRUE(!numero.empty() && numero.find_first_not_of("0123456789") == std::string::npos) << aviso;
    token = aviso.substr(barra + 4);
    ASSERT_EQ(token.size(), 32u) << aviso;
    ASSERT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << aviso;
    puerto = std::stoi(numero);
    base = "http://127.0.0.1:" + numero;
  }
  std::string traza;
  void SetUp() override {
    traza = carpeta.de("traza.jsonl");
    abrir("cargada,panel,traza=" + traza);
  }
  std::string leer_traza() {
    std::ifstream f(traza);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  httplib::Client cliente() {
    httplib::Client c("127.0.0.1", puerto);
    c.set_read_timeout(5s);
    return c;
  }
  httplib::Result accion(const std::string& cuerpo, const std::string& t, httplib::Headers cab) {
    return cliente().Post(("/accion?t=" + t).c_str(), cab, cuerpo, "text/plain");
  }
  httplib::Result accion(const std::string& cuerpo) { return accion(cuerpo, token, {{"Origin", base}}); }

  // The server program's read and write commands over the line.
  void palabra(std::uint16_t v) {
    l->enviar(static_cast<std::uint8_t>(v & 0xFF));
    l->enviar(static_cast<std::uint8_t>(v >> 8));
  }
  void escribir(std::uint16_t dir, std::uint8_t v) {
    l->enviar('B');
    palabra(dir);
    palabra(1);
    l->enviar(v);
  }
  int leer(std::uint16_t dir) {
    l->enviar('A');
    palabra(dir);
    palabra(1);
    return rx.esperar(5s).value_or(-1);
  }

  // Reads the stream until a state message contains `texto` (the stream's heartbeat
  // bounds how long a wait may overrun); the messages seen.
  std::string esperar_estado(const std::string& texto) {
    std::string visto;
    auto fin = std::chrono::steady_clock::now() + 10s;
    auto c = cliente();
    c.Get(("/estado?t=" + token).c_str(), [&](const char* d, std::size_t n) {
      visto.append(d, n);
      return visto.find(texto) == std::string::npos && std::chrono::steady_clock::now() < fin;
    });
    EXPECT_NE(visto.find(texto), std::string::npos) << visto.substr(visto.size() > 600 ? visto.size() - 600 : 0);
    return visto;
  }
};

TEST_F(Panel, ServesTheBoardPageSelfContained) {
  auto r = cliente().Get(("/?t=" + token).c_str());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(r->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  for (const char* s : {"SALIDA ", "MOTOR ", "ENTRADA ", "<svg", "EventSource"})
    EXPECT_NE(r->body.find(s), std::string::npos) << s;
  // Nothing fetched from elsewhere: no external script, style sheet or font.
  for (const char* s : {"<script src", "<link", "@import", "url(http"})
    EXPECT_EQ(r->body.find(s), std::string::npos) << s;
}

TEST_F(Panel, RefusesWithoutTokenHostOrOriginAndChangesNothing) {
  const std::string otro = std::string(token.size(), token[0] == 'a' ? 'b' : 'a');
  const struct {
    const char* que;
    bool post;
    std::string ruta;
    httplib::Headers cab;
  } casos[] = {
      {"no token", false, "/", {}},
      {"empty token", false, "/?t=", {}},
      {"wrong token", false, "/?t=" + otro, {}},
      {"token prefix", false, "/?t=" + token.substr(0, 31), {}},
      {"token and more", false, "/?t=" + token + "0", {}},
      {"stream without token", false, "/estado", {}},
      {"rebinding host", false, "/?t=" + token, {{"Host", "ataque.example:" + std::to_string(puerto)}}},
      {"localhost host", false, "/?t=" + token, {{"Host", "localhost:" + std::to_string(puerto)}}},
      {"other port", false, "/?t=" + token, {{"Host", "127.0.0.1:1"}}},
      {"post without token", true, "/accion", {{"Origin", base}}},
      {"post wrong token", true, "/accion?t=" + otro, {{"Origin", base}}},
      {"post without origin", true, "/accion?t=" + token, {}},
      {"post foreign origin", true, "/accion?t=" + token, {{"Origin", "http://ataque.example"}}},
      {"post null origin", true, "/accion?t=" + token, {{"Origin", "null"}}},
      {"post rebinding host", true, "/accion?t=" + token,
       {{"Origin", base}, {"Host", "ataque.example:" + std::to_string(puerto)}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    auto r = c.post ? cliente().Post(c.ruta.c_str(), c.cab, "entrada 1 on", "text/plain")
                    : cliente().Get(c.ruta.c_str(), c.cab);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    EXPECT_EQ(r->body.find("<svg"), std::string::npos);
  }
  // An action is refused on GET, and an unknown one on POST.
  auto g = cliente().Get(("/accion?t=" + token).c_str());
  ASSERT_TRUE(g);
  EXPECT_EQ(g->status, 405);
  for (const char* cuerpo : {"entrada 9 on", "ruido 55", "entradas 00", "entrada 1 on\n0 apagar", "", "apagar ya"}) {
    SCOPED_TRACE(cuerpo);
    auto r = accion(cuerpo);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
  }
  // Input 1 still released: port C reads every pin high.
  EXPECT_EQ(leer(0x1003), 0xFF);
}

// The lamps follow the pins: a port D bit lights nothing until DDRD makes it an
// output, nor PA7 until PACTL does.
TEST_F(Panel, StreamShowsThePinsTheServerDrives) {
  EXPECT_NE(esperar_estado("\"fase\":\"programa\"").find("\"salidas\":[0,0,0,0,0,0,0,0]"), std::string::npos);
  escribir(0x1008, 0x10);  // output 1, its pin still an input
  escribir(0x1000, 0x80);  // output 8, likewise
  escribir(0x1004, 0x0D);  // motor 1 left, motor 2 right
  std::string s = esperar_estado("\"motores\":[\"izquierda\",\"derecha\",\"off\",\"off\"]");
  EXPECT_NE(s.find("\"salidas\":[0,0,0,0,0,0,0,0]"), std::string::npos) << s;
  escribir(0x1009, 0xFF);  // DDRD
  escribir(0x1026, 0x80);  // PACTL: PA7 an output
  s = esperar_estado("\"salidas\":[1,0,0,0,0,0,0,1]");
  EXPECT_EQ(s.rfind("data: {", 0), std::string::npos) << s;  // the stream first sets the browser's retry time
  EXPECT_NE(s.find("retry: "), std::string::npos) << s;
}

// A burst of port writes reaches the page as fewer messages, the last one the
// final state: the stream sends the latest state, never a queue of all of them.
TEST_F(Panel, BurstOfWritesIsCoalescedIntoTheLatestState) {
  escribir(0x1009, 0xFF);
  esperar_estado("\"fase\":\"programa\"");
  std::string visto;
  std::atomic<bool> fin{false};
  std::thread navegador([&] {
    auto c = cliente();
    c.Get(("/estado?t=" + token).c_str(), [&](const char* d, std::size_t n) {
      visto.append(d, n);
      return !fin;
    });
  });
  constexpr int escrituras = 60;
  for (int i = 1; i <= escrituras; ++i) escribir(0x1008, static_cast<std::uint8_t>(i % 2 ? 0x10 : 0x08));
  escribir(0x1008, 0x04);  // output 3 alone, the last word
  EXPECT_EQ(leer(0x1008) & 0x3C, 0x04);  // every write has reached the chip
  std::this_thread::sleep_for(300ms);
  fin = true;
  escribir(0x1008, 0x00);  // one more change, so the stream calls back and sees `fin`
  navegador.join();
  std::size_t mensajes = 0;
  for (std::size_t p = visto.find("data: "); p != std::string::npos; p = visto.find("data: ", p + 1)) ++mensajes;
  EXPECT_LT(mensajes, static_cast<std::size_t>(escrituras) / 2) << visto;
  EXPECT_NE(visto.find("\"salidas\":[0,0,1,0,0,0,0,0]"), std::string::npos) << visto;
}

TEST_F(Panel, InputActionsReachPortCAndPowerActionsTheChip) {
  const struct {
    const char* cuerpo;
    int portc;  // what the server program reads from port C afterwards
  } pasos[] = {{"entrada 1 on", 0xFE}, {"entrada 8 on", 0x7E}, {"entrada 1 off", 0x7F}, {"entrada 8 off", 0xFF}};
  for (const auto& p : pasos) {
    SCOPED_TRACE(p.cuerpo);
    auto r = accion(p.cuerpo);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204);
    EXPECT_EQ(leer(0x1003), p.portc);
  }
  ASSERT_EQ(accion("entrada 3 on")->status, 204);
  EXPECT_NE(esperar_estado("\"entradas\":[0,0,1,0,0,0,0,0]").find("\"puertos\":[0,0,251,"), std::string::npos);
  ASSERT_EQ(accion("apagar")->status, 204);
  esperar_estado("\"fase\":\"apagada\"");
  ASSERT_EQ(accion("encender")->status, 204);
  // Powered on with DTR low, the chip waits in its bootstrap firmware.
  esperar_estado("\"fase\":\"firmware\"");
  ASSERT_EQ(accion("reset")->status, 204);
  // The board's trace records them as it records a scenario's.
  std::string t;
  for (int i = 0; i < 100 && t.find("\"reset\"") == std::string::npos; ++i) {
    std::this_thread::sleep_for(20ms);
    t = leer_traza();
  }
  std::size_t apagado = t.find("\"ev\": \"power\", \"val\": 0");
  std::size_t encendido = t.find("\"ev\": \"power\", \"val\": 1", apagado);
  ASSERT_NE(apagado, std::string::npos) << t;
  ASSERT_NE(encendido, std::string::npos) << t;
  EXPECT_NE(t.find("\"ev\": \"reset\"", encendido), std::string::npos) << t;
  // Each input action, in order, as the level it left on the pins.
  std::size_t desde = 0;
  for (int nivel : {0xFE, 0x7E, 0x7F, 0xFF, 0xFB}) {
    SCOPED_TRACE(nivel);
    desde = t.find("\"ev\": \"entradas\", \"val\": " + std::to_string(nivel), desde);
    ASSERT_NE(desde, std::string::npos) << t;
  }
  EXPECT_LT(desde, apagado) << t;
}

// A browser that stays connected does not hold up the line's close.
TEST_F(Panel, ClosingTheLineEndsAnOpenStream) {
  std::atomic<bool> terminado{false};
  std::thread navegador([&] {
    auto c = cliente();
    c.Get(("/estado?t=" + token).c_str(), [&](const char*, std::size_t) { return true; });
    terminado = true;
  });
  esperar_estado("\"fase\"");
  l->cerrar();
  navegador.join();
  EXPECT_TRUE(terminado);
  auto r = cliente().Get(("/?t=" + token).c_str());
  EXPECT_FALSE(r);  // nobody listens any more
}

TEST(PanelPuerto, PortInUseLeavesTheBoardRunningWithoutAPanel) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(s, 1), 0);
  socklen_t largo = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &largo);
  int ocupado = ntohs(a.sin_port);

  receptor_prueba rx;
  std::string error, aviso;
  auto l = abrir_linea_sim("cargada,panel=" + std::to_string(ocupado), imagen_servidor.data(), rx, error, &aviso);
  ASSERT_TRUE(l) << error;
  EXPECT_EQ(aviso, "sim: panel: el puerto " + std::to_string(ocupado) +
                       " de 127.0.0.1 no está libre; la placa sigue sin panel");
  l->fijar_baudios(9600);
  l->enviar('D');
  EXPECT_EQ(rx.esperar(5s), 0x4A);
  ::close(s);
}

TEST(PanelPuerto, WithoutTheOptionThereIsNoNotice) {
  receptor_prueba rx;
  std::string error, aviso = "sin tocar";
  auto l = abrir_linea_sim("cargada", imagen_servidor.data(), rx, error, &aviso);
  ASSERT_TRUE(l) << error;
  EXPECT_EQ(aviso, "sin tocar");
}

}  // namespace
