// intvelko on the simulated board with its page open, driven from the page as the
// workbench drives it: a run asked for while intvelko waits at its prompt shows on
// the terminal as if its name had been typed, its trace lines reach the page's
// stream as the terminal prints them, the phase and the line move, PASO runs one
// statement and pauses again, PARAR ends the run, and the terminal keeps working.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "tests/fallos_apoyo.h"
#include "tests/velko_prueba.h"

namespace {

using namespace std::chrono_literals;

// The page's state stream, read from a thread of its own.
class flujo_pagina {
 public:
  flujo_pagina(int puerto, const std::string& token) {
    hilo_ = std::thread([this, puerto, token] {
      httplib::Client c("127.0.0.1", puerto);
      c.set_read_timeout(30s);
      c.Get(("/estado?t=" + token).c_str(), [this](const char* d, std::size_t n) {
        std::lock_guard lk(m_);
        visto_.append(d, n);
        cambio_.notify_all();
        return !parar_;
      });
    });
  }
  ~flujo_pagina() {
    parar_ = true;
    hilo_.join();
  }
  // Waits until `texto` shows after the previous match, and moves past it.
  bool esperar(const std::string& texto, std::chrono::milliseconds plazo = 20s) {
    std::unique_lock lk(m_);
    bool visto = cambio_.wait_for(lk, plazo, [&] { return visto_.find(texto, desde_) != std::string::npos; });
    if (visto) desde_ = visto_.find(texto, desde_) + texto.size();
    return visto;
  }
  std::string todo() {
    std::lock_guard lk(m_);
    return visto_;
  }

 private:
  std::mutex m_;
  std::condition_variable cambio_;
  std::string visto_;
  std::size_t desde_ = 0;
  std::atomic<bool> parar_{false};
  std::thread hilo_;
};

class sesion_pagina : public prueba_velko {
 protected:
  int puerto = 0;
  std::string token, base;

  void abrir_pagina() {
    ASSERT_TRUE(term.esperar("Panel de la placa: http://127.0.0.1:")) << term.pantalla();
    std::smatch m;
    std::string p = term.pantalla();
    ASSERT_TRUE(std::regex_search(p, m, std::regex("http://127\\.0\\.0\\.1:([0-9]+)/\\?t=([0-9a-f]{32})"))) << p;
    puerto = std::stoi(m[1]);
    token = m[2];
    base = "http://127.0.0.1:" + m[1].str();
  }
  httplib::Result post(const std::string& ruta, const std::string& cuerpo) {
    httplib::Client c("127.0.0.1", puerto);
    c.set_read_timeout(10s);
    return c.Post((ruta + "?t=" + token).c_str(), {{"Origin", base}}, cuerpo, "application/json");
  }
  int orden(const char* o) {
    auto r = post("/control", std::string("{\"orden\":\"") + o + "\"}");
    return r ? r->status : -1;
  }
};

constexpr const char* programa_pagina =
    "SALIDA(1,ON);\n"
    "REPITE(0) {\n"
    "  SALIDA(2,ON);\n"
    "  ESPERA(1);\n"
    "  SALIDA(2,OFF);\n"
    "  ESPERA(1);\n"
    "}\n";

TEST_F(sesion_pagina, UnaCorridaDesdeLaPaginaSeVeEnLaTerminalYEnElFlujo) {
  arrancar("SALIDA(1,ON);\n", "cargada,panel", {"-com1"});
  ASSERT_NO_FATAL_FAILURE(abrir_pagina());
  ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
  flujo_pagina flujo(puerto, token);
  ASSERT_TRUE(flujo.esperar("\"sesion\":{\"fase\":\"prompt\"")) << flujo.todo();
  // The page's keys before any run: refused, and nothing happens on the terminal.
  EXPECT_EQ(orden("parar"), 409);

  auto r = post("/ejecutar", std::string("{\"nombre\":\"pagina.vlk\",\"texto\":\"") +
                                 std::regex_replace(programa_pagina, std::regex("\n"), "\\n") +
                                 "\",\"version\":null,\"reemplazar\":false}");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  // As if typed at the prompt: the name after it, then the run as ever.
  ASSERT_TRUE(term.esperar("pagina.vlk\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar("LEYENDO PROGRAMA: pagina.vlk")) << term.pantalla();
  ASSERT_TRUE(term.esperar(texto_ejecutando)) << term.pantalla();
  ASSERT_TRUE(term.esperar("Linea 3: SALIDA(2,ON);")) << term.pantalla();
  std::ifstream f(carpeta.de("pagina.vlk"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), programa_pagina);
  // A second run while this one goes is refused.
  auto otra = post("/ejecutar", "{\"nombre\":\"otra.vlk\",\"texto\":\"\",\"version\":null,\"reemplazar\":false}");
  ASSERT_TRUE(otra);
  EXPECT_EQ(otra->status, 409);
  EXPECT_EQ(otra->body, "{\"motivo\":\"ocupado\"}");
  EXPECT_FALSE(std::filesystem::exists(carpeta.de("otra.vlk")));

  // The stream: the trace lines in the terminal's colours, the phase, the program and the lines that move.
  EXPECT_TRUE(flujo.esperar("\"partes\":[{\"c\":15,\"t\":\"EJECUTANDO PROGRAMA........\"}]")) << flujo.todo();
  EXPECT_TRUE(flujo.esperar("\"partes\":[{\"c\":14,\"t\":\"Linea 3: \"},{\"c\":9,\"t\":\"SALIDA(2,ON);\"}]"))
      << flujo.todo();
  EXPECT_TRUE(flujo.esperar("\"partes\":[{\"c\":14,\"t\":\"Linea 5: \"},{\"c\":9,\"t\":\"SALIDA(2,OFF);\"}]"))
      << flujo.todo();
  EXPECT_TRUE(flujo.esperar("\"fase\":\"ejecutando\",\"programa\":\"pagina.vlk\"")) << flujo.todo();
  std::set<std::string> lineas;
  std::string t = flujo.todo();
  std::regex linea("\"programa\":\"pagina\\.vlk\",\"linea\":([0-9]+)");
  for (auto i = std::sregex_iterator(t.begin(), t.end(), linea); i != std::sregex_iterator(); ++i) lineas.insert((*i)[1]);
  lineas.erase("0");  // before the first statement
  EXPECT_GE(lineas.size(), 2u) << t;

  // PAUSA as P: the terminal says so, the phase too.
  EXPECT_EQ(orden("pausa"), 204);
  ASSERT_TRUE(term.esperar("PROGRAMA PARADO. Pulse una tecla para continuar")) << term.pantalla();
  EXPECT_TRUE(flujo.esperar("\"fase\":\"pausa\"")) << flujo.todo();
  // PASO: one statement, then paused again.
  std::size_t antes = term.pantalla().size();
  EXPECT_EQ(orden("paso"), 204);
  ASSERT_TRUE(term.esperar("PROGRAMA PARADO. Pulse una tecla para continuar")) << term.pantalla();
  std::string entre = term.pantalla().substr(antes);
  std::size_t trazadas = 0;
  for (std::size_t p = entre.find("Linea "); p != std::string::npos; p = entre.find("Linea ", p + 1)) ++trazadas;
  EXPECT_EQ(trazadas, 1u) << entre;
  term.leer_durante(300ms);
  EXPECT_EQ(term.pantalla().substr(antes).find("Linea ", entre.find("Linea ") + 1), std::string::npos)
      << term.pantalla().substr(antes);  // still paused
  // The terminal's own key still ends the pause; the page's PARAR ends the run.
  term.escribir("x");
  ASSERT_TRUE(term.esperar("Linea ")) << term.pantalla();
  EXPECT_EQ(orden("parar"), 204);
  ASSERT_TRUE(term.esperar("Programa interrumpido por usuario")) << term.pantalla();
  ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
  EXPECT_TRUE(flujo.esperar("\"fase\":\"prompt\",\"programa\":\"pagina.vlk\",\"linea\":0")) << flujo.todo();
  EXPECT_EQ(orden("parar"), 409);

  // The terminal's prompt is as it was: a name typed runs, ENTER ends.
  term.linea("prog.vlk");
  ASSERT_TRUE(term.esperar(texto_terminado)) << term.pantalla();
  EXPECT_TRUE(flujo.esperar("\"partes\":[{\"c\":7,\"t\":\"Programa a ejecutar? (ENTER para finalizar): prog.vlk\"}]"))
      << flujo.todo();
  EXPECT_TRUE(terminar()) << term.pantalla();
}

}  // namespace

namespace {

// A world written from the page is read as intvelko reads a world file before
// anything is written: refused in the reader's words, or written and the board's
// world at once.
TEST_F(sesion_pagina, UnMundoDesdeLaPaginaEsElMundoDeLaPlaca) {
  carpeta.escribir("sala.mundo", "suelo 160 120\ninicio 30 30 0\n");
  arrancar("SALIDA(1,ON);\n", "cargada,panel,mundo=sala.mundo", {"-com1"});
  ASSERT_NO_FATAL_FAILURE(abrir_pagina());
  ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
  flujo_pagina flujo(puerto, token);
  ASSERT_TRUE(flujo.esperar("\"suelo\":[160,120]")) << flujo.todo();

  auto malo = post("/mundo", "{\"nombre\":\"nuevo.mundo\",\"texto\":\"suelo 200 150\\nmuro 10 10\\n\",\"version\":null}");
  ASSERT_TRUE(malo);
  EXPECT_EQ(malo->status, 422);
  EXPECT_EQ(malo->body, "{\"motivo\":\"nuevo.mundo:2: falta ANCHO\"}");
  EXPECT_FALSE(std::filesystem::exists(carpeta.de("nuevo.mundo")));

  const std::string texto = "suelo 200 150\\nmuro 90 60 20 20\\ninicio 30 30 0\\n";
  auto bueno = post("/mundo", "{\"nombre\":\"nuevo.mundo\",\"texto\":\"" + texto + "\",\"version\":null}");
  ASSERT_TRUE(bueno);
  EXPECT_EQ(bueno->status, 200) << bueno->body;
  EXPECT_TRUE(flujo.esperar("\"suelo\":[200,150]")) << flujo.todo();
  std::ifstream f(carpeta.de("nuevo.mundo"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "suelo 200 150\nmuro 90 60 20 20\ninicio 30 30 0\n");
  // The same name again, without the version: the file is there, so the page must confirm.
  auto otra = post("/mundo", "{\"nombre\":\"nuevo.mundo\",\"texto\":\"" + texto + "\",\"version\":null}");
  ASSERT_TRUE(otra);
  EXPECT_EQ(otra->status, 409);
  EXPECT_EQ(otra->body, "{\"motivo\":\"existe\"}");
  EXPECT_TRUE(terminar()) << term.pantalla();
}

}  // namespace

namespace {

// With a real board (here one played on a pseudo-terminal) INTVELKO_PANEL opens the
// page: the session works as on the simulated board, and the board view shows the
// outputs and motors as the program wrote them and the inputs as it read them, marked
// as such.
TEST(sesion_pagina_real, LaPaginaJuntoAUnaPlacaRealMuestraLoQueElProgramaEscribioYLeyo) {
  corrida_pty c;
  c.placa.fijar_entradas(0xFD);  // input 2 held on
  ASSERT_TRUE(c.arrancar("", {"-com1"}, {"INTVELKO_PANEL=1"}));
  ASSERT_TRUE(c.term.esperar("Panel de la placa: http://127.0.0.1:")) << c.term.pantalla();
  ASSERT_TRUE(c.term.esperar(texto_prompt)) << c.term.pantalla();
  std::smatch m;
  std::string p = c.term.pantalla();
  ASSERT_TRUE(std::regex_search(p, m, std::regex("http://127\\.0\\.0\\.1:([0-9]+)/\\?t=([0-9a-f]{32})"))) << p;
  const int puerto = std::stoi(m[1]);
  const std::string token = m[2], base = "http://127.0.0.1:" + m[1].str();
  flujo_pagina flujo(puerto, token);
  // Before any run: nothing written, no input read yet.
  ASSERT_TRUE(flujo.esperar("\"entradas\":[0,0,0,0,0,0,0,0]")) << flujo.todo();
  EXPECT_TRUE(flujo.esperar("\"placa_real\":true,\"sesion\":{\"fase\":\"prompt\"")) << flujo.todo();

  httplib::Client h("127.0.0.1", puerto);
  h.set_read_timeout(10s);
  auto r = h.Post(("/ejecutar?t=" + token).c_str(), {{"Origin", base}},
                  "{\"nombre\":\"real.vlk\",\"texto\":\"SALIDA(3,ON);\\nMOTOR(1,DERECHA);\\n"
                  "SI ENTRADA(2,ON) SALIDA(5,ON);\\nESPERA(0);\\n\",\"version\":null,\"reemplazar\":false}",
                  "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  ASSERT_TRUE(c.term.esperar(texto_ejecutando)) << c.term.pantalla();
  ASSERT_TRUE(c.term.esperar("PULSE UNA TECLA PARA CONTINUAR")) << c.term.pantalla();
  EXPECT_TRUE(flujo.esperar("\"salidas\":[0,0,1,0,1,0,0,0],\"motores\":[\"derecha\",\"off\",\"off\",\"off\"],"
                            "\"entradas\":[0,1,0,0,0,0,0,0]"))
      << flujo.todo();
  EXPECT_TRUE(flujo.esperar("\"placa_real\":true,\"sesion\":{\"fase\":\"pausa\",\"programa\":\"real.vlk\",\"linea\":4"))
      << flujo.todo();
  // The page's key ends the wait as a key on the terminal does.
  auto s = h.Post(("/control?t=" + token).c_str(), {{"Origin", base}}, "{\"orden\":\"seguir\"}", "application/json");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->status, 204);
  ASSERT_TRUE(c.term.esperar(texto_terminado)) << c.term.pantalla();
  ASSERT_TRUE(c.term.esperar(texto_prompt)) << c.term.pantalla();
  c.term.linea("");
  ASSERT_TRUE(c.term.esperar(texto_fin)) << c.term.pantalla();
  EXPECT_EQ(c.term.esperar_fin(), 0);
}

}  // namespace
