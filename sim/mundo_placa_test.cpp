// The world as the board shows it: the poses in the trace (every 100 ms while
// something moves, at once when a sensor changes, never while all is still) and the
// panel's JSON of the world.
#include "sim/mundo_placa.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "apoyo/temporal.h"
#include "sim/panel_estado.h"

namespace {

constexpr instante ms = 1'000'000;

descripcion_mundo leer(const std::string& texto) {
  descripcion_mundo d;
  std::string error;
  EXPECT_TRUE(mundo_analizar(texto, "p.mundo", d, error)) << error;
  return d;
}

struct MundoPlaca : testing::Test {
  carpeta_temporal carpeta;
  traza tr;
  mundo_placa w;
  std::string ruta = carpeta.de("traza.jsonl");

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(traza_abrir(tr, ruta, error)) << error;
  }
  // Steps the world as the line thread does, up to `hasta`.
  void correr(instante hasta) {
    while (mundo_placa_proximo(w) <= hasta) mundo_placa_paso(w, mundo_placa_proximo(w));
  }
  std::vector<std::string> eventos(const char* ev) {
    std::ifstream f(ruta);
    std::vector<std::string> r;
    for (std::string l; std::getline(f, l);)
      if (l.find(std::string("\"ev\": \"") + ev + "\"") != std::string::npos) r.push_back(l);
    return r;
  }
};

double tiempo(const std::string& l) { return std::stod(l.substr(l.find(':') + 1)); }

TEST_F(MundoPlaca, LaTrazaLlevaLasPosesMientrasAlgoSeMueve) {
  mundo_placa_iniciar(w, leer("suelo 300 150\ncaja 60 70 10 10\nlinea 2 100 0 100 150\ninicio 40 75 0\n"), &tr);
  correr(1000 * ms);
  EXPECT_TRUE(eventos("robot").empty()) << "nothing moves, nothing traced";
  mundo_placa_motores(w, 0x0F, 1000 * ms);
  correr(4000 * ms);
  mundo_placa_motores(w, 0x00, 4000 * ms);
  correr(10000 * ms);
  std::vector<std::string> robot = eventos("robot");
  ASSERT_GE(robot.size(), 20u);
  double antes = 1.0;  // the wheels' start
  for (const std::string& l : robot) {
    SCOPED_TRACE(l);
    double t = tiempo(l);
    EXPECT_GT(t, antes);
    EXPECT_LE(t - antes, 0.1 + 1e-9) << "at least every 100 ms of board time";
    EXPECT_LT(t, 4.2) << "the robot stops within a few steps of its motors";
    antes = t;
  }
  // The pushed box is traced too, numbered from 1; and both line sensors' change shows the pose at once.
  std::vector<std::string> caja = eventos("caja");
  ASSERT_FALSE(caja.empty());
  EXPECT_NE(caja.front().find("\"n\": 1, \"x\": "), std::string::npos) << caja.front();
  // The line's near edge at x 99, the sensors 6.5 cm ahead of the centre: the pose where they came on.
  bool al_llegar = false;
  for (const std::string& l : robot) al_llegar = al_llegar || std::abs(std::stod(l.substr(l.find("\"x\": ") + 5)) + 6.5 - 99) < 0.15;
  EXPECT_TRUE(al_llegar) << "traced as the line sensors came on";
}

TEST_F(MundoPlaca, AccionesDelPanel) {
  mundo_placa_iniciar(w, leer("suelo 300 150\ncaja 80 70 10 10\ninicio 50 75 0\n"), &tr);
  mundo_placa_mover(w, {200, 40.5, 90}, 5 * ms);
  mundo_placa_borrar_rastro(w, 6 * ms);
  mundo_placa_reiniciar(w, 7 * ms);
  EXPECT_EQ(eventos("robot"), (std::vector<std::string>{
                                  R"({"t": 0.005000, "ev": "robot", "x": 200.00, "y": 40.50, "rumbo": 90.00})",
                                  R"({"t": 0.007000, "ev": "robot", "x": 50.00, "y": 75.00, "rumbo": 0.00})"}));
  EXPECT_EQ(eventos("rastro"), (std::vector<std::string>{R"({"t": 0.006000, "ev": "rastro", "val": 1})",
                                                         R"({"t": 0.007000, "ev": "rastro", "val": 2})"}));
  EXPECT_EQ(eventos("caja"), (std::vector<std::string>{
                                 R"({"t": 0.007000, "ev": "caja", "n": 1, "x": 85.00, "y": 75.00, "rumbo": 0.00})"}));
  estado_panel e;
  foto_mundo(w, e);
  EXPECT_EQ(e.rastro, 2u);
}

TEST_F(MundoPlaca, LaMetaAlcanzadaVaALaTrazaYAlPanel) {
  mundo_placa_iniciar(w, leer("suelo 300 150\nmeta 10 10 20 20\nmeta 150 60 20 30\ninicio 50 75 0\n"), &tr);
  estado_panel e;
  foto_mundo(w, e);
  EXPECT_EQ(e.metas, (std::vector<instante>{-1, -1}));
  mundo_placa_motores(w, 0x0F, 1000 * ms);
  correr(7000 * ms);
  std::vector<std::string> metas = eventos("meta");
  ASSERT_EQ(metas.size(), 1u);
  EXPECT_NE(metas[0].find(R"("ev": "meta", "n": 2})"), std::string::npos) << metas[0];
  double t = tiempo(metas[0]);
  EXPECT_GT(t, 6.0) << "100 cm at 20 cm/s from the wheels' start at 1 s";
  EXPECT_LT(t, 6.1);
  foto_mundo(w, e);
  EXPECT_EQ(e.metas[0], -1);
  EXPECT_EQ(e.metas[1], static_cast<instante>(std::llround(t * 1e6)) * 1000);
  mundo_placa_reiniciar(w, 7000 * ms);
  foto_mundo(w, e);
  EXPECT_EQ(e.metas, (std::vector<instante>{-1, -1})) << "back at the start, not reached";
}

// Every element with every parameter, the defaults filled in, exact: what the page needs to
// write the world back as a file.
TEST(MundoJson, LaDescripcionEnteraDelMundo) {
  descripcion_mundo d = leer("suelo 200 150\npared 0 0 50 50.25\nmuro 10 20 30 40\nlinea 1.5 0 0 10 0 10 10\n"
                             "caja 150 5 2 2.125\ncaja 160 5 2 2 masa=3\nmeta 170 100 20.5 30\n"
                             "robot largo=16 masa=2.5\nmotor izquierda 3 IZQUIERDA\ninicio 100.123456 75 -30\n"
                             "parachoques 1 delante_izquierda\nparachoques 2 detras\nsensor_linea 3 7 2\n"
                             "obstaculo 5 20\nobstaculo 6 10 -8 1 180\n");
  EXPECT_EQ(mundo_json(d),
            R"({"suelo":[200,150],"paredes":[[0,0,50,50.25]],"muros":[[10,20,30,40]],)"
            R"("lineas":[{"grosor":1.5,"puntos":[[0,0],[10,0],[10,10]]}],)"
            R"("cajas":[{"x":150,"y":5,"ancho":2,"alto":2.125,"masa":0.5,"roce":0.4},)"
            R"({"x":160,"y":5,"ancho":2,"alto":2,"masa":3,"roce":0.4}],"metas":[[170,100,20.5,30]],)"
            R"("inicio":{"x":100.123456,"y":75,"rumbo":-30},)"
            R"("robot":{"largo":16,"ancho":12,"via":10,"velocidad":20,"masa":2.5,"agarre":0.8},)"
            R"("motores":{"izquierda":{"motor":3,"adelante":"IZQUIERDA"},"derecha":{"motor":2,"adelante":"DERECHA"}},)"
            R"("sensores":[{"tipo":"parachoques","entrada":1,"lado":"delante_izquierda","tramo":[8,0,8,6]},)"
            R"({"tipo":"parachoques","entrada":2,"lado":"detras","tramo":[-8,-6,-8,6]},)"
            R"({"tipo":"linea","entrada":3,"x":7,"y":2},{"tipo":"obstaculo","entrada":5,"distancia":20,"x":8,"y":0,"rumbo":0},)"
            R"({"tipo":"obstaculo","entrada":6,"distancia":10,"x":-8,"y":1,"rumbo":180}]})");
  // A world with nothing declared: the default robot, its motors and its four sensors.
  EXPECT_EQ(mundo_json(leer("")),
            R"({"suelo":[200,150],"paredes":[],"muros":[],"lineas":[],"cajas":[],"metas":[],)"
            R"("inicio":{"x":100,"y":75,"rumbo":0},)"
            R"("robot":{"largo":15,"ancho":12,"via":10,"velocidad":20,"masa":1,"agarre":0.8},)"
            R"("motores":{"izquierda":{"motor":1,"adelante":"DERECHA"},"derecha":{"motor":2,"adelante":"DERECHA"}},)"
            R"("sensores":[{"tipo":"parachoques","entrada":1,"lado":"delante_izquierda","tramo":[7.5,0,7.5,6]},)"
            R"({"tipo":"parachoques","entrada":2,"lado":"delante_derecha","tramo":[7.5,-6,7.5,0]},)"
            R"({"tipo":"linea","entrada":3,"x":6.5,"y":3},{"tipo":"linea","entrada":4,"x":6.5,"y":-3}]})");
}

TEST(MundoJson, ElEstadoLlevaElMundoSoloSiLoHay) {
  estado_panel e;
  std::string sin = estado_json(e);
  EXPECT_EQ(sin.find("mundo"), std::string::npos);
  EXPECT_EQ(sin.find("robot"), std::string::npos);
  EXPECT_EQ(sin.back(), '}');
  e.mundo = std::make_shared<const std::string>("{\"suelo\":[200,150]}");
  e.robot = {12.5, 30, -90};
  e.ruedas = {-1, 1};
  e.patina = true;
  e.sensores = {true, false};
  e.cajas = {{85, 75, 0}, {1, 2, 3.25}};
  e.rastro = 3;
  e.metas = {-1, 12'345'499'999};
  std::string con = estado_json(e);
  EXPECT_EQ(con.substr(0, sin.size() - 1), sin.substr(0, sin.size() - 1)) << "the board's fields as before";
  EXPECT_EQ(con.substr(sin.size() - 1),
            R"(,"mundo":{"suelo":[200,150]},"robot":{"x":12.5,"y":30,"rumbo":-90,"ruedas":[-1,1],"patina":true,)"
            R"("sensores":[true,false]},"cajas":[[85,75,0],[1,2,3.25]],"metas":[null,12.345],"rastro":3})");
}

}  // namespace
