// The board panel's HTTP surface as a client meets it, on a simulated board that
// runs the server program: the page, the refusals, the state stream after a port
// write, actions that reach the chip's pins in the order the page sent them, the
// latches every page shares, and a server that streams, slow clients and a close
// never hold up.
#include "pagina/panel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "apoyo/cliente_panel.h"
#include "apoyo/temporal.h"
#include "pagina/panel_conexiones.h"
#include "sim/linea_sim.h"
#include "sim/qmserver_imagen.h"
#include "sim/receptor_prueba.h"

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
    panel_servir_placas_simuladas();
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

TEST_F(Panel, SirveLaPaginaDeLaPlacaCompleta) {
  auto r = cliente().Get(("/?t=" + token).c_str());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(r->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
  // The program editor is in the page itself.
  for (const char* s : {"SALIDA ", "MOTOR ", "ENTRADA ", "<svg", "EventSource", "CodeMirror.defineSimpleMode"})
    EXPECT_NE(r->body.find(s), std::string::npos) << s;
  // Nothing fetched from elsewhere: no external script, style sheet or font.
  for (const char* s : {"<script src", "<link", "@import", "url(http"})
    EXPECT_EQ(r->body.find(s), std::string::npos) << s;
}

TEST_F(Panel, RechazaSinTestigoHostUOrigenYNoCambiaNada) {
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
TEST_F(Panel, FlujoMuestraLosPinesQueMueveElServidor) {
  EXPECT_NE(esperar_estado("\"fase\":\"servidor\"").find("\"salidas\":[0,0,0,0,0,0,0,0]"), std::string::npos);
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
TEST_F(Panel, RafagaDeEscriturasSeFundeEnElUltimoEstado) {
  escribir(0x1009, 0xFF);
  esperar_estado("\"fase\":\"servidor\"");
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

TEST_F(Panel, AccionesDeEntradaLleganAlPuertoCYDeAlimentacionAlChip) {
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

// A browser that stays connected does not hold up the line's close: its stream ends
// at once, not when the browser would give up on it.
TEST_F(Panel, CerrarLaLineaAcabaUnFlujoAbierto) {
  std::atomic<bool> visto{false};
  std::chrono::steady_clock::time_point fin_flujo;
  std::thread navegador([&] {
    auto c = cliente();
    auto limite = std::chrono::steady_clock::now() + 10s;
    c.Get(("/estado?t=" + token).c_str(), [&](const char*, std::size_t) {
      visto = true;
      return std::chrono::steady_clock::now() < limite;
    });
    fin_flujo = std::chrono::steady_clock::now();
  });
  while (!visto) std::this_thread::sleep_for(5ms);
  auto cierre = std::chrono::steady_clock::now();
  l->cerrar();
  navegador.join();
  EXPECT_LT(fin_flujo - cierre, 1s);
  auto r = cliente().Get(("/?t=" + token).c_str());
  EXPECT_FALSE(r);  // nobody listens any more
}

// Neither a stream that is never read nor a client still sending its request a byte
// at a time holds up the close.
TEST_F(Panel, CerrarLaLineaNoEsperaAClientesLentos) {
  conexion_panel flujo(puerto);
  ASSERT_TRUE(flujo.enviar(peticion_get(puerto, "/estado?t=" + token)));
  ASSERT_NE(flujo.leer_hasta("data: ", 5s).find("data: "), std::string::npos);
  clientes_lentos lentos(puerto, 4, peticion_get(puerto, "/?t=" + token), 100ms);
  std::this_thread::sleep_for(300ms);
  ASSERT_EQ(lentos.abiertos(), 4);
  auto antes = std::chrono::steady_clock::now();
  l->cerrar();
  EXPECT_LT(std::chrono::steady_clock::now() - antes, 1s);
  EXPECT_TRUE(flujo.colgada_en(1s));
}

// With as many pages streaming as the server admits and as many clients trickling
// their requests, every action is still answered at once, and in order.
TEST_F(Panel, AccionesContestadasEnSeguidaConFlujosYClientesLentosAbiertos) {
  constexpr int flujos = 16, lentos = 16, acciones = 20;
  std::vector<std::unique_ptr<conexion_panel>> abiertos;
  for (int i = 0; i < flujos; ++i) {
    abiertos.push_back(std::make_unique<conexion_panel>(puerto));
    ASSERT_TRUE(abiertos.back()->enviar(peticion_get(puerto, "/estado?t=" + token)));
  }
  for (auto& f : abiertos) ASSERT_NE(f->leer_hasta("data: ", 5s).find("data: "), std::string::npos);
  clientes_lentos trickle(puerto, lentos, peticion_get(puerto, "/?t=" + token), 200ms);
  std::this_thread::sleep_for(200ms);
  ASSERT_EQ(trickle.abiertos(), lentos);

  auto c = cliente();  // one connection kept alive, as a browser's
  for (int n = 1; n <= acciones; ++n) {
    SCOPED_TRACE(n);
    std::string cuerpo = n % 2 ? "entrada 1 on" : "entrada 1 off";
    auto antes = std::chrono::steady_clock::now();
    auto r = c.Post(("/accion?t=" + token + "&p=prueba&n=" + std::to_string(n)).c_str(), {{"Origin", base}}, cuerpo,
                    "text/plain");
    auto tardanza = std::chrono::steady_clock::now() - antes;
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204);
    EXPECT_LE(tardanza, 50ms);
  }
  EXPECT_EQ(trickle.abiertos(), lentos);  // still there: the actions did not wait them out
  EXPECT_EQ(leer(0x1003), 0xFF);
  int pulsaciones = 0;
  for (std::size_t p = 0; (p = leer_traza().find("\"ev\": \"entradas\", \"val\": 254", p)) != std::string::npos; ++p)
    ++pulsaciones;
  EXPECT_EQ(pulsaciones, acciones / 2);
}

// A press and its release on two connections, the release first: the board still
// gets them as the page numbered them, and the input is not left on.
TEST_F(Panel, AccionesDeUnaPaginaSeAplicanEnElOrdenQueLesDio) {
  int suelta = 0;
  std::thread otra([&] {
    auto r = accion("entrada 2 off", token + "&p=pag1&n=2", {{"Origin", base}});
    suelta = r ? r->status : -1;
  });
  std::this_thread::sleep_for(60ms);
  auto pulsa = accion("entrada 2 on", token + "&p=pag1&n=1", {{"Origin", base}});
  otra.join();
  ASSERT_TRUE(pulsa);
  EXPECT_EQ(pulsa->status, 204);
  EXPECT_EQ(suelta, 204);
  EXPECT_EQ(leer(0x1003), 0xFF);
  std::string t = leer_traza();
  std::size_t on = t.find("\"ev\": \"entradas\", \"val\": 253");
  ASSERT_NE(on, std::string::npos) << t;
  EXPECT_NE(t.find("\"ev\": \"entradas\", \"val\": 255", on), std::string::npos) << t;

  // An action whose number has been applied or passed over is refused, and changes nothing.
  const struct {
    const char* orden;
    const char* cuerpo;
    int estado;
  } pasos[] = {
      {"&p=pag1&n=2", "entrada 2 on", 409},  // a repeat
      {"&p=pag1&n=5", "entrada 3 on", 204},  // 3 and 4 never come: applied after a short wait
      {"&p=pag1&n=4", "entrada 3 off", 409}, // arrives after its successor
      {"&p=pag2&n=1", "entrada 4 on", 204},  // another page counts on its own
      {"&p=pag2&n=2", "entrada 4 off", 204},
      {"&p=&n=1", "entrada 5 on", 400},
      {"&p=pag1", "entrada 5 on", 400},
      {"&n=7", "entrada 5 on", 400},
      {"&p=pag1&n=0", "entrada 5 on", 400},
      {"&p=pag1&n=x9", "entrada 5 on", 400},
      {"&p=pag%201&n=9", "entrada 5 on", 400},
  };
  for (const auto& p : pasos) {
    SCOPED_TRACE(p.orden);
    auto r = accion(p.cuerpo, token + p.orden, {{"Origin", base}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, p.estado);
  }
  EXPECT_EQ(leer(0x1003), 0xFB);  // input 3 on, as number 5 left it
}

// A latch belongs to the board's state: every page sees it, one that connects later
// too, and while it holds an input on, letting the button go leaves the input on.
TEST_F(Panel, RetencionesSonEstadoCompartidoYMantienenSuEntrada) {
  const struct {
    const char* cuerpo;
    int portc;
    const char* fijadas;
  } pasos[] = {
      {"fijar 3 on", 0xFB, "[0,0,1,0,0,0,0,0]"},
      {"entrada 3 on", 0xFB, "[0,0,1,0,0,0,0,0]"},
      {"entrada 3 off", 0xFB, "[0,0,1,0,0,0,0,0]"},  // the latch holds it
      {"entrada 5 on", 0xEB, "[0,0,1,0,0,0,0,0]"},
      {"entrada 5 off", 0xFB, "[0,0,1,0,0,0,0,0]"},
      {"fijar 8 on", 0x7B, "[0,0,1,0,0,0,0,1]"},
      {"fijar 3 off", 0x7F, "[0,0,0,0,0,0,0,1]"},
  };
  for (const auto& p : pasos) {
    SCOPED_TRACE(p.cuerpo);
    auto r = accion(p.cuerpo);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204);
    EXPECT_EQ(leer(0x1003), p.portc);
    // A stream opened now starts from the latches as they stand.
    esperar_estado(std::string("\"fijadas\":") + p.fijadas);
  }
  for (const char* cuerpo : {"fijar 9 on", "fijar 0 off", "fijar 1", "fijar reset", "fijar 1 on 2"}) {
    SCOPED_TRACE(cuerpo);
    auto r = accion(cuerpo);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
  }
}

// A client that has not sent its whole request within the server's short time for
// it is dropped, whether it sends nothing or trickles bytes.
TEST_F(Panel, UnClienteLentoEnEnviarSuPeticionSeCorta) {
  const std::string peticion = peticion_get(puerto, "/?t=" + token);
  const struct {
    const char* que;
    std::string peticion;
    std::chrono::milliseconds paso;
  } casos[] = {{"silent", "", 100ms},
               {"a byte every 100 ms", peticion, 100ms},
               {"a byte every 400 ms", peticion, 400ms},
               {"all but the last line end", peticion.substr(0, peticion.size() - 2), 1ms}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    auto antes = std::chrono::steady_clock::now();
    clientes_lentos lento(puerto, 1, c.peticion, c.paso);
    while (lento.abiertos() > 0 && std::chrono::steady_clock::now() - antes < 10s) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(lento.abiertos(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - antes, 4s);  // its time is 2 s
  }
}

// One stream more than the server admits is refused in words, and a place that
// frees is taken again.
TEST_F(Panel, FlujosPasadoElLimiteSeRechazanClaramente) {
  std::vector<std::unique_ptr<conexion_panel>> flujos;
  for (int i = 0; i < panel_flujos_maximos; ++i) {
    flujos.push_back(std::make_unique<conexion_panel>(puerto));
    ASSERT_TRUE(flujos.back()->enviar(peticion_get(puerto, "/estado?t=" + token)));
  }
  for (auto& f : flujos) ASSERT_NE(f->leer_hasta("data: ", 5s).find("data: "), std::string::npos);
  auto r = cliente().Get(("/estado?t=" + token).c_str());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503);
  EXPECT_EQ(r->body, "demasiados paneles abiertos\n");
  // Actions are not streams: they still pass.
  EXPECT_EQ(accion("entrada 6 on")->status, 204);
  flujos.pop_back();
  std::string visto;
  auto fin = std::chrono::steady_clock::now() + 10s;
  while (visto.find("data: ") == std::string::npos && std::chrono::steady_clock::now() < fin) {
    conexion_panel otra(puerto);
    otra.enviar(peticion_get(puerto, "/estado?t=" + token));
    visto = otra.leer_hasta("data: ", 1s);
  }
  EXPECT_NE(visto.find("\"entradas\":[0,0,0,0,0,1,0,0]"), std::string::npos) << visto;
}

// Past the bound on open connections a new one takes the place of the oldest that
// has not shown the key; when every one has, it is answered 503 in words and closed
// at once, rather than queued behind the others; a freed place is taken again.
TEST_F(Panel, ConexionesPasadoElLimiteSeRechazanEnSeguida) {
  const int limite = static_cast<int>(limites_conexiones{}.conexiones);
  {
    clientes_lentos callados(puerto, limite, "", 100ms);
    ASSERT_EQ(callados.abiertos(), limite);
    std::this_thread::sleep_for(200ms);  // every one accepted by now
    conexion_panel otra(puerto);
    ASSERT_TRUE(otra.enviar(peticion_get(puerto, "/accion?t=" + token)));
    std::string r = otra.leer_hasta("\r\n\r\n", 5s);
    EXPECT_EQ(r.rfind("HTTP/1.1 405 ", 0), 0u) << r;
    auto hasta = std::chrono::steady_clock::now() + 1s;
    while (callados.abiertos() == limite && std::chrono::steady_clock::now() < hasta)
      std::this_thread::sleep_for(10ms);
    EXPECT_EQ(callados.abiertos(), limite - 1);  // one gave way, at once (their time is 2 s)
  }
  {
    std::vector<std::unique_ptr<conexion_panel>> con_clave;
    for (int i = 0; i < limite; ++i) {
      con_clave.push_back(std::make_unique<conexion_panel>(puerto));
      ASSERT_TRUE(con_clave.back()->enviar(peticion_get(puerto, "/accion?t=" + token)));
    }
    for (auto& c : con_clave) ASSERT_NE(c->leer_hasta("\r\n\r\n", 5s).find(" 405 "), std::string::npos);
    conexion_panel otra(puerto);
    std::string r = otra.leer_hasta("\n\n", 1s);
    EXPECT_EQ(r.rfind("HTTP/1.1 503 ", 0), 0u) << r;
    EXPECT_NE(r.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos) << r;
    EXPECT_TRUE(r.ends_with("\r\n\r\ndemasiadas conexiones\n")) << r;
    EXPECT_TRUE(otra.colgada_en(1s));
  }
  auto r = accion("entrada 7 on");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204);
}

// Strangers cannot crowd the page out: with 200 clients that never show the key
// filling the server's places and coming back within 50 ms of each drop, the page's
// stream stays open and its actions, each on a new connection, are still answered.
TEST_F(Panel, PeticionesConClaveContestadasBajoUnaRiadaDeConexionesSinClave) {
  conexion_panel flujo(puerto);
  ASSERT_TRUE(flujo.enviar(peticion_get(puerto, "/estado?t=" + token)));
  ASSERT_NE(flujo.leer_hasta("data: ", 5s).find("data: "), std::string::npos);

  constexpr int acciones = 40;
  std::vector<std::chrono::steady_clock::duration> tardanzas;
  {
    clientes_insistentes multitud(puerto, 200, peticion_get(puerto, "/"), 50ms);
    auto hasta = std::chrono::steady_clock::now() + 10s;
    while (multitud.reaperturas() < 400 && std::chrono::steady_clock::now() < hasta)
      std::this_thread::sleep_for(10ms);
    ASSERT_GE(multitud.reaperturas(), 400);  // the server is full and turning them over
    for (int n = 1; n <= acciones; ++n) {
      SCOPED_TRACE(n);
      auto antes = std::chrono::steady_clock::now();
      auto r = accion(n % 2 ? "entrada 2 on" : "entrada 2 off");
      tardanzas.push_back(std::chrono::steady_clock::now() - antes);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 204);
    }
  }
  std::sort(tardanzas.begin(), tardanzas.end());
  EXPECT_LE(tardanzas[tardanzas.size() / 2], 50ms);
  EXPECT_LE(tardanzas.back(), 2s);
  EXPECT_EQ(leer(0x1003), 0xFF);
  EXPECT_FALSE(flujo.colgada_en(100ms));  // the page's own stream was never pushed out
}

// A request that names two hosts, or gives its body two lengths, is refused and its
// connection closed; it changes nothing. Repeating the same length is no conflict.
TEST_F(Panel, PeticionesConHostDobleOLargosEnConflictoSeRechazan) {
  const std::string anfitrion = "Host: 127.0.0.1:" + std::to_string(puerto) + "\r\n";
  const std::string resto = "Origin: " + base + "\r\nContent-Type: text/plain\r\n";
  const std::string cuerpo = "entrada 1 on";
  const std::string largo = "Content-Length: " + std::to_string(cuerpo.size()) + "\r\n";
  const std::string linea = "POST /accion?t=" + token + " HTTP/1.1\r\n";
  const struct {
    const char* que;
    std::string cabeceras;
    int estado;
  } casos[] = {
      {"two equal hosts", anfitrion + anfitrion + resto + largo, 400},
      {"a second, foreign host", anfitrion + "Host: ataque.example\r\n" + resto + largo, 400},
      {"two differing lengths", anfitrion + resto + largo + "Content-Length: 3\r\n", 400},
      {"a shorter length first", anfitrion + resto + "Content-Length: 3\r\n" + largo, 400},
      {"a list of differing lengths", anfitrion + resto + "Content-Length: 12, 3\r\n", 400},
      {"a list after a length", anfitrion + resto + largo + "Content-Length: 12, 13\r\n", 400},
      {"the same length twice", anfitrion + resto + largo + largo, 204},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    conexion_panel x(puerto);
    ASSERT_TRUE(x.enviar(linea + c.cabeceras + "\r\n" + cuerpo));
    std::string r = x.leer_hasta("\r\n\r\n", 5s);
    EXPECT_EQ(r.rfind("HTTP/1.1 " + std::to_string(c.estado) + " ", 0), 0u) << r;
    if (c.estado == 400) {
      EXPECT_TRUE(x.colgada_en(2s));
      EXPECT_EQ(leer(0x1003), 0xFF);  // input 1 was never pressed
    } else {
      EXPECT_EQ(leer(0x1003), 0xFE);
    }
  }
}

// Every answer tells the browser not to guess its type, refusals included.
TEST_F(Panel, CadaRespuestaProhibeAdivinarElContenido) {
  const struct {
    const char* que;
    bool post;
    std::string ruta;
    const char* cuerpo;
    int estado;
  } casos[] = {
      {"page", false, "/?t=" + token, "", 200},
      {"unknown path", false, "/otra?t=" + token, "", 404},
      {"refused", false, "/", "", 403},
      {"action on GET", false, "/accion?t=" + token, "", 405},
      {"action", true, "/accion?t=" + token, "reset", 204},
      {"unknown action", true, "/accion?t=" + token, "saltar", 400},
      {"repeated action", true, "/accion?t=" + token + "&p=a&n=1", "reset", 204},
      {"repeated action", true, "/accion?t=" + token + "&p=a&n=1", "reset", 409},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    auto r = c.post ? cliente().Post(c.ruta.c_str(), {{"Origin", base}}, c.cuerpo, "text/plain")
                    : cliente().Get(c.ruta.c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.estado);
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
  }
  conexion_panel flujo(puerto);
  ASSERT_TRUE(flujo.enviar(peticion_get(puerto, "/estado?t=" + token)));
  std::string cab = flujo.leer_hasta("\r\n\r\n", 5s);
  EXPECT_NE(cab.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos) << cab;
}

TEST(PanelPuerto, PuertoEnUsoDejaLaPlacaCorriendoSinPanel) {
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

  panel_servir_placas_simuladas();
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

TEST(PanelPuerto, SinLaOpcionNoHayAviso) {
  receptor_prueba rx;
  std::string error, aviso = "sin tocar";
  auto l = abrir_linea_sim("cargada", imagen_servidor.data(), rx, error, &aviso);
  ASSERT_TRUE(l) << error;
  EXPECT_EQ(aviso, "sin tocar");
}

}  // namespace
