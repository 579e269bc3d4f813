// The simulated board behind its page: an action of the page takes effect on the
// board at the time it arrives, and the world's actions move what they should.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "apoyo/temporal.h"
#include "pagina/panel.h"
#include "sim/linea_sim.h"
#include "sim/qmserver_imagen.h"
#include "sim/receptor_prueba.h"

namespace {

using namespace std::chrono_literals;

using prueba_linea::receptor_prueba;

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

// A panel action takes effect at the board time it arrives, never earlier: each press
// and release of an input is traced no earlier than the moment it was posted, however
// long the idle board had slept before.
TEST(LineaSimPanel, LaAccionActuaCuandoLlega) {
  carpeta_temporal carpeta;
  panel_servir_placas_simuladas();
  receptor_prueba rx;
  std::string error, aviso, traza = carpeta.de("traza.jsonl");
  auto l = abrir_linea_sim("cargada,panel,traza=" + traza, imagen_servidor.data(), rx, error, &aviso);
  // The line's time starts before abrir_linea_sim returns: a time measured from here
  // on is never later than the board's own.
  auto origen = std::chrono::steady_clock::now();
  ASSERT_TRUE(l) << error;
  const std::string prefijo = "Panel de la placa: http://127.0.0.1:";
  ASSERT_EQ(aviso.rfind(prefijo, 0), 0u) << aviso;
  std::size_t barra = aviso.find("/?t=");
  ASSERT_NE(barra, std::string::npos) << aviso;
  std::string puerto = aviso.substr(prefijo.size(), barra - prefijo.size());
  std::string token = aviso.substr(barra + 4);
  httplib::Client c("127.0.0.1", std::stoi(puerto));
  c.set_read_timeout(5s);
  httplib::Headers cab{{"Origin", "http://127.0.0.1:" + puerto}};

  std::vector<double> enviadas;  // seconds from the line's opening, at the latest
  for (int i = 0; i < 6; ++i) {
    // Long enough for the quiet board to fall into its longest sleeps between actions.
    std::this_thread::sleep_for(std::chrono::milliseconds(230 + 37 * i));
    enviadas.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - origen).count());
    auto r = c.Post(("/accion?t=" + token).c_str(), cab, i % 2 ? "entrada 3 off" : "entrada 3 on", "text/plain");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 204);
  }
  std::this_thread::sleep_for(150ms);
  l->cerrar();
  std::vector<double> trazadas;
  for (const std::string& linea : lineas(traza))
    if (contiene({linea}, "\"ev\": \"entradas\"")) trazadas.push_back(std::stod(linea.substr(linea.find(':') + 1)));
  ASSERT_EQ(trazadas.size(), enviadas.size());
  for (std::size_t i = 0; i < enviadas.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(trazadas[i], enviadas[i]) << "the action acted before it was posted";
    EXPECT_LT(trazadas[i], enviadas[i] + 1.0);
  }
}

// The page's world actions reach the world through the board's event path: traced,
// and seen in the panel's stream.
TEST(LineaSimPanel, AccionesDelMundo) {
  carpeta_temporal carpeta;
  panel_servir_placas_simuladas();
  receptor_prueba rx;
  std::string mundo = carpeta.de("sala.mundo"), traza = carpeta.de("traza.jsonl");
  std::ofstream(mundo) << "suelo 200 150\ncaja 150 20 10 10\ninicio 50 75 0\n";
  std::string error, aviso;
  auto l = abrir_linea_sim("cargada,panel,mundo=" + mundo + ",traza=" + traza, imagen_servidor.data(), rx, error, &aviso);
  ASSERT_TRUE(l) << error;
  std::size_t dos_puntos = aviso.rfind(':'), barra = aviso.find("/?t=");
  ASSERT_NE(barra, std::string::npos) << aviso;
  std::string puerto = aviso.substr(dos_puntos + 1, barra - dos_puntos - 1), token = aviso.substr(barra + 4);
  httplib::Client c("127.0.0.1", std::stoi(puerto));
  c.set_read_timeout(5s);
  httplib::Headers cab{{"Origin", "http://127.0.0.1:" + puerto}};
  for (const char* a : {"robot_mover 1 2", "robot_mover 1 2 inf", "mundo_reiniciar 3"}) {
    auto r = c.Post(("/accion?t=" + token).c_str(), cab, a, "text/plain");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << a;
  }
  for (const char* a : {"robot_mover 120.5 40 90", "rastro_borrar"}) {
    auto r = c.Post(("/accion?t=" + token).c_str(), cab, a, "text/plain");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204) << a;
  }
  std::string visto;
  auto fin = std::chrono::steady_clock::now() + 5s;
  const std::string buscado = "\"robot\":{\"x\":120.5,\"y\":40,\"rumbo\":90,\"ruedas\":[0,0]";
  c.Get(("/estado?t=" + token).c_str(), [&](const char* d, std::size_t n) {
    visto.append(d, n);
    bool hecho = visto.find(buscado) != std::string::npos && visto.find("\"rastro\":1}") != std::string::npos;
    return !hecho && std::chrono::steady_clock::now() < fin;
  });
  EXPECT_NE(visto.find(buscado), std::string::npos) << visto.substr(visto.size() > 800 ? visto.size() - 800 : 0);
  EXPECT_NE(visto.find("\"mundo\":{\"suelo\":[200,150]"), std::string::npos);
  EXPECT_NE(visto.find("\"cajas\":[[155,25,0]]"), std::string::npos);
  auto r = c.Post(("/accion?t=" + token).c_str(), cab, "mundo_reiniciar", "text/plain");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204);
  // The reset has reached the board once the stream shows its trail cleared again.
  visto.clear();
  fin = std::chrono::steady_clock::now() + 5s;
  c.Get(("/estado?t=" + token).c_str(), [&](const char* d, std::size_t n) {
    visto.append(d, n);
    return visto.find("\"rastro\":2}") == std::string::npos && std::chrono::steady_clock::now() < fin;
  });
  ASSERT_NE(visto.find("\"rastro\":2}"), std::string::npos) << visto.substr(visto.size() > 800 ? visto.size() - 800 : 0);
  l->cerrar();
  std::vector<std::string> robot;
  for (const std::string& linea : lineas(traza))
    if (contiene({linea}, "\"ev\": \"robot\"") || contiene({linea}, "\"ev\": \"rastro\""))
      robot.push_back(linea.substr(linea.find("\"ev\"")));
  EXPECT_EQ(robot, (std::vector<std::string>{"\"ev\": \"robot\", \"x\": 120.50, \"y\": 40.00, \"rumbo\": 90.00}",
                                             "\"ev\": \"rastro\", \"val\": 1}", "\"ev\": \"rastro\", \"val\": 2}",
                                             "\"ev\": \"robot\", \"x\": 50.00, \"y\": 75.00, \"rumbo\": 0.00}"}));
}

TEST(LineaSimCierre, CerrarEsIdempotenteYCallaLaLinea) {
  panel_servir_placas_simuladas();
  receptor_prueba rx;
  std::string error;
  auto l = abrir_linea_sim("", nullptr, rx, error);
  ASSERT_TRUE(l) << error;
  l->dtr(true);
  l->cerrar();
  l->cerrar();
  rx.vaciar();
  l->dtr(false);
  l->enviar(0x55);
  EXPECT_EQ(rx.esperar(100ms), std::nullopt);
}

}  // namespace

namespace {

// The board's time in the newest state of a stream read so far.
double ultimo_tiempo(const std::string& visto) {
  std::size_t i = visto.rfind("\"tiempo\":");
  return i == std::string::npos ? -1 : std::stod(visto.substr(i + 9));
}

// The clock's actions: a scenario freezes the board at its moment, and the page steps
// it by a tenth of a second, sets its pace and lets it go on; the stream shows the
// time standing and moving, and the trace has each action at its board time.
TEST(LineaSimPanel, ElRelojSeCongelaAvanzaYSigue) {
  carpeta_temporal carpeta;
  panel_servir_placas_simuladas();
  receptor_prueba rx;
  std::string error, aviso, traza = carpeta.de("traza.jsonl");
  std::string guion = carpeta.escribir("guion.txt", "200 congelar\n");
  auto l = abrir_linea_sim("cargada,panel,guion=" + guion + ",traza=" + traza, imagen_servidor.data(), rx, error,
                           &aviso);
  ASSERT_TRUE(l) << error;
  std::size_t dos_puntos = aviso.rfind(':'), barra = aviso.find("/?t=");
  ASSERT_NE(barra, std::string::npos) << aviso;
  std::string puerto = aviso.substr(dos_puntos + 1, barra - dos_puntos - 1), token = aviso.substr(barra + 4);
  httplib::Client c("127.0.0.1", std::stoi(puerto));
  c.set_read_timeout(5s);
  httplib::Headers cab{{"Origin", "http://127.0.0.1:" + puerto}};
  auto accion = [&](const char* a) {
    auto r = c.Post(("/accion?t=" + token).c_str(), cab, a, "text/plain");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204) << a;
  };
  // Reads the stream until `hay` holds for what it read, or 5 s pass.
  auto leer = [&](auto hay) {
    std::string visto;
    auto fin = std::chrono::steady_clock::now() + 5s;
    c.Get(("/estado?t=" + token).c_str(), [&](const char* d, std::size_t n) {
      visto.append(d, n);
      return !hay(visto) && std::chrono::steady_clock::now() < fin;
    });
    return visto;
  };

  std::string visto = leer([](const std::string& v) { return v.find("\"congelado\":true") != std::string::npos; });
  ASSERT_NE(visto.find("\"congelado\":true"), std::string::npos) << visto.substr(visto.size() > 400 ? visto.size() - 400 : 0);
  EXPECT_DOUBLE_EQ(ultimo_tiempo(visto), 0.2);
  std::this_thread::sleep_for(400ms);
  visto = leer([](const std::string& v) { return v.find("\"tiempo\"") != std::string::npos; });
  EXPECT_DOUBLE_EQ(ultimo_tiempo(visto), 0.2) << "the frozen board's time moved";

  accion("paso");
  visto = leer([](const std::string& v) { return ultimo_tiempo(v) >= 0.3; });
  EXPECT_DOUBLE_EQ(ultimo_tiempo(visto), 0.3);
  accion("velocidad 4");
  accion("seguir");
  visto = leer([](const std::string& v) { return ultimo_tiempo(v) > 1.5; });
  EXPECT_GT(ultimo_tiempo(visto), 1.5);
  EXPECT_NE(visto.find("\"velocidad\":4,\"congelado\":false"), std::string::npos);
  for (const char* malo : {"velocidad 0", "velocidad 4x", "paso 1"}) {
    auto r = c.Post(("/accion?t=" + token).c_str(), cab, malo, "text/plain");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << malo;
  }
  l->cerrar();
  std::vector<std::string> reloj;
  for (const std::string& linea : lineas(traza))
    for (const char* ev : {"congelar", "paso", "velocidad", "seguir"})
      if (contiene({linea}, std::string("\"ev\": \"") + ev + "\"")) reloj.push_back(linea);
  EXPECT_EQ(reloj, (std::vector<std::string>{"{\"t\": 0.200000, \"ev\": \"congelar\"}",
                                             "{\"t\": 0.200000, \"ev\": \"paso\"}",
                                             "{\"t\": 0.300000, \"ev\": \"velocidad\", \"val\": 4}",
                                             "{\"t\": 0.300000, \"ev\": \"seguir\"}"}));
}

}  // namespace
