// The shipped worlds and their programs on the simulated board, end to end, from
// the robot's poses in the trace: the line followers (intvelko's and the assembly
// one, loaded with velkocarga) go round the track without losing the line, the
// bumper car stays in its room with its bumpers coming on and going off, and every
// world starts its robot where the file says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "apoyo/lanzar.h"
#include "tests/carga_prueba.h"
#include "tests/velko_prueba.h"

namespace {

namespace fs = std::filesystem;

const fs::path ejemplos = fs::path(INTVELKO_FUENTES) / "examples";

struct punto {
  double x, y;
};

// What the tests need of a shipped world file, read here on its own so that a reader
// fault in the board cannot hide behind the same fault in the test.
struct mundo_ejemplo {
  double ancho = 200, alto = 150;
  std::vector<std::vector<punto>> lineas;
  struct rect {
    double x, y, w, h;
  };
  std::vector<rect> muros;
  std::vector<punto> sensores_linea;  // in the robot's frame
  double largo = 15, ancho_robot = 12;
  double inicio_x = -1, inicio_y = -1, inicio_rumbo = 0;
};

mundo_ejemplo leer_mundo(const std::string& nombre) {
  mundo_ejemplo m;
  std::ifstream f(ejemplos / nombre);
  bool con_inicio = false;
  for (std::string linea; std::getline(f, linea);) {
    linea = linea.substr(0, linea.find('#'));
    std::istringstream s(linea);
    std::string elemento;
    if (!(s >> elemento)) continue;
    if (elemento == "suelo") {
      s >> m.ancho >> m.alto;
    } else if (elemento == "linea") {
      double grosor;
      s >> grosor;
      std::vector<punto> v;
      for (punto p; s >> p.x >> p.y;) v.push_back(p);
      m.lineas.push_back(v);
    } else if (elemento == "muro") {
      mundo_ejemplo::rect r;
      s >> r.x >> r.y >> r.w >> r.h;
      m.muros.push_back(r);
    } else if (elemento == "sensor_linea") {
      int entrada;
      punto p;
      s >> entrada >> p.x >> p.y;
      m.sensores_linea.push_back(p);
    } else if (elemento == "inicio") {
      s >> m.inicio_x >> m.inicio_y >> m.inicio_rumbo;
      con_inicio = true;
    } else if (elemento == "robot") {
      for (std::string par; s >> par;) {
        if (par.starts_with("largo=")) m.largo = std::stod(par.substr(6));
        if (par.starts_with("ancho=")) m.ancho_robot = std::stod(par.substr(6));
      }
    }
  }
  if (!con_inicio) {
    m.inicio_x = m.ancho / 2;
    m.inicio_y = m.alto / 2;
  }
  return m;
}

double distancia_a_segmento(punto p, punto a, punto b) {
  double dx = b.x - a.x, dy = b.y - a.y, l = dx * dx + dy * dy;
  double t = l > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double distancia_a_las_lineas(punto p, const mundo_ejemplo& m) {
  double d = INFINITY;
  for (const auto& l : m.lineas)
    for (std::size_t i = 1; i < l.size(); ++i) d = std::min(d, distancia_a_segmento(p, l[i - 1], l[i]));
  return d;
}

std::vector<evento_traza> poses_del_robot(const std::vector<evento_traza>& eventos) {
  std::vector<evento_traza> v;
  for (const evento_traza& e : eventos)
    if (e.ev == "robot" && e.pose) v.push_back(e);
  return v;
}

// A lap: the robot's angle about the middle of the track, followed from its first
// pose, has gone once all the way round, so it has come back past where it started.
struct vuelta {
  bool completa = false;
  double segundos = 0;    // from the first pose to the end of the lap
  double desvio = 0;      // the furthest the centre went from the line, until then
  punto peor{0, 0};
  std::size_t poses = 0;
};

vuelta medir_vuelta(const std::vector<evento_traza>& eventos, const mundo_ejemplo& m) {
  vuelta r;
  double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
  for (const auto& l : m.lineas)
    for (punto p : l) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  const punto centro{(x0 + x1) / 2, (y0 + y1) / 2};
  std::vector<evento_traza> poses = poses_del_robot(eventos);
  double girado = 0, previo = 0;
  for (std::size_t i = 0; i < poses.size(); ++i) {
    const evento_traza& e = poses[i];
    double d = distancia_a_las_lineas({e.x, e.y}, m);
    if (d > r.desvio) r.desvio = d, r.peor = {e.x, e.y};
    double a = std::atan2(e.y - centro.y, e.x - centro.x);
    if (i > 0) {
      double paso = a - previo;
      while (paso > std::numbers::pi) paso -= 2 * std::numbers::pi;
      while (paso < -std::numbers::pi) paso += 2 * std::numbers::pi;
      girado += paso;
    }
    previo = a;
    r.poses = i + 1;
    if (std::abs(girado) >= 2 * std::numbers::pi) {
      r.completa = true;
      r.segundos = e.t - poses.front().t;
      break;
    }
  }
  return r;
}

// The two line sensors' spacing: how far the centre may stray from the line.
double separacion_de_sensores(const mundo_ejemplo& m) {
  if (m.sensores_linea.size() != 2) return 0;
  return std::hypot(m.sensores_linea[0].x - m.sensores_linea[1].x, m.sensores_linea[0].y - m.sensores_linea[1].y);
}

// Reads the trace until `hay` holds for it or `plazo` of wall time has passed.
template <typename F>
bool esperar_traza(programa_observado& p, const std::string& ruta, std::chrono::milliseconds plazo, F hay) {
  for (auto limite = std::chrono::steady_clock::now() + plazo; std::chrono::steady_clock::now() < limite;) {
    if (hay(leer_traza(ruta))) return true;
    p.leer_durante(250ms);
  }
  return hay(leer_traza(ruta));
}

// A lap takes under 40 s of board time, which is real time; this allows for the start.
constexpr auto plazo_vuelta = 60s;

void comprobar_vuelta(const std::vector<evento_traza>& eventos, const mundo_ejemplo& pista) {
  vuelta v = medir_vuelta(eventos, pista);
  ASSERT_TRUE(v.completa) << "after " << v.poses << " poses the robot has not gone round";
  EXPECT_LT(v.segundos, 40.0);
  const double limite = separacion_de_sensores(pista);
  ASSERT_GT(limite, 0) << "pista.mundo names its two line sensors";
  EXPECT_LE(v.desvio, limite) << "the centre strayed to (" << v.peor.x << ", " << v.peor.y << ")";
  // At least one pose every 100 ms of board time while it drives.
  EXPECT_GE(static_cast<double>(v.poses), 10.0 * v.segundos * 0.95);
}

// The track's goal, at the right curve, half a lap on: reached once, in the trace with
// its board time, and said on the terminal in a line of its own.
void comprobar_meta(const std::vector<evento_traza>& eventos, const std::string& pantalla) {
  std::vector<evento_traza> metas;
  for (const evento_traza& e : eventos)
    if (e.ev == "meta") metas.push_back(e);
  ASSERT_EQ(metas.size(), 1u) << "one goal, reached once";
  EXPECT_EQ(metas[0].n, 1);
  EXPECT_GT(metas[0].t, 3.0);
  EXPECT_LT(metas[0].t, 25.0);
  const std::string linea = "\n\rEl robot ha llegado a la meta 1 a los ";
  std::size_t donde = pantalla.find(linea);
  ASSERT_NE(donde, std::string::npos) << pantalla;
  // Its time in whole milliseconds, then the line's end.
  std::string resto = pantalla.substr(donde + linea.size(), 32);
  std::size_t fin = resto.find(" s\n\r");
  ASSERT_TRUE(fin != std::string::npos && fin >= 4) << resto;
  EXPECT_EQ(resto[fin - 4], '.') << resto;
  EXPECT_NEAR(std::stod(resto.substr(0, fin)), metas[0].t, 0.0005 + 1e-6) << resto;
}

class mundo_intvelko : public prueba_velko {
 protected:
  // Copies a world and a program of examples/ and runs the program in that world.
  void correr(const std::string& mundo, const std::string& programa) {
    fs::copy_file(ejemplos / mundo, carpeta.ruta() / mundo);
    fs::copy_file(ejemplos / programa, carpeta.ruta() / programa);
    arrancar("", "cargada,velocidad=max,mundo=" + mundo, {"-com1", programa}, true);
    ASSERT_TRUE(term.esperar("ANALIZANDO PROGRAMA........OK!\n\r")) << term.pantalla();
  }

  void parar() {
    term.escribir(" ");
    ASSERT_TRUE(term.esperar("Programa interrumpido por usuario\n\r")) << term.pantalla();
    ASSERT_TRUE(terminar());
  }
};

TEST_F(mundo_intvelko, SigueDaUnaVueltaALaPistaSinPerderLaLinea) {
  const mundo_ejemplo pista = leer_mundo("pista.mundo");
  ASSERT_NO_FATAL_FAILURE(correr("pista.mundo", "sigue.vlk"));
  esperar_traza(term, ruta_traza(), plazo_vuelta,
                      [&](const std::vector<evento_traza>& ev) { return medir_vuelta(ev, pista).completa; });
  ASSERT_NO_FATAL_FAILURE(parar());
  comprobar_vuelta(eventos(), pista);
  comprobar_meta(eventos(), term.pantalla());
}

// The bumpers' inputs (1 and 2, active low) as the trace's input levels give them:
// how many times either came on and then went off again.
int choques_terminados(const std::vector<evento_traza>& eventos) {
  int n = 0;
  bool dentro = false;
  for (const evento_traza& e : eventos) {
    if (e.ev != "entradas" || e.val < 0) continue;
    bool pulsado = (e.val & 0x03) != 0x03;
    if (dentro && !pulsado) ++n;
    dentro = pulsado;
  }
  return n;
}

TEST_F(mundo_intvelko, ChoquesSeQuedaEnLaSalaYSusParachoquesVanYVienen) {
  const mundo_ejemplo sala = leer_mundo("sala.mundo");
  ASSERT_NO_FATAL_FAILURE(correr("sala.mundo", "choques.vlk"));
  esperar_traza(term, ruta_traza(), plazo_vuelta,
                      [](const std::vector<evento_traza>& ev) { return choques_terminados(ev) >= 3; });
  ASSERT_NO_FATAL_FAILURE(parar());
  std::vector<evento_traza> ev = eventos();
  EXPECT_GE(choques_terminados(ev), 3);
  // The program backed off after each: the left wheel ran backwards.
  EXPECT_NE(term.pantalla().find("MOTOR(1,IZQUIERDA)"), std::string::npos);

  std::vector<evento_traza> poses = poses_del_robot(ev);
  ASSERT_GE(poses.size(), 20u);
  double recorrido = 0;
  for (std::size_t i = 0; i < poses.size(); ++i) {
    const evento_traza& e = poses[i];
    SCOPED_TRACE("pose at " + std::to_string(e.t) + " s: " + std::to_string(e.x) + ", " + std::to_string(e.y));
    if (i) recorrido += std::hypot(e.x - poses[i - 1].x, e.y - poses[i - 1].y);
    // Every corner of the body inside the room (the walls may give a little under a push).
    const double c = std::cos(e.rumbo * std::numbers::pi / 180), s = std::sin(e.rumbo * std::numbers::pi / 180);
    for (double fx : {-0.5, 0.5})
      for (double fy : {-0.5, 0.5}) {
        double x = e.x + fx * sala.largo * c - fy * sala.ancho_robot * s;
        double y = e.y + fx * sala.largo * s + fy * sala.ancho_robot * c;
        EXPECT_GT(x, -1.0);
        EXPECT_LT(x, sala.ancho + 1.0);
        EXPECT_GT(y, -1.0);
        EXPECT_LT(y, sala.alto + 1.0);
      }
    for (const auto& r : sala.muros) EXPECT_FALSE(e.x > r.x && e.x < r.x + r.w && e.y > r.y && e.y < r.y + r.h);
  }
  EXPECT_GT(recorrido, 50.0) << "the robot hardly moved";
}

// Each shipped world: the robot starts where the file puts it, facing the way it
// says, and its two wheels drive it forward along that heading.
class mundo_enviado : public mundo_intvelko, public ::testing::WithParamInterface<const char*> {};

TEST_P(mundo_enviado, ElRobotSaleDeSuInicioHaciaDelante) {
  const mundo_ejemplo m = leer_mundo(GetParam());
  fs::copy_file(ejemplos / GetParam(), carpeta.ruta() / GetParam());
  arrancar("MOTOR(1,DERECHA); MOTOR(2,DERECHA); ESPERA(5); MOTOR(1,OFF); MOTOR(2,OFF);\n",
           std::string("cargada,velocidad=max,mundo=") + GetParam(), {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar(texto_terminado)) << term.pantalla();
  ASSERT_TRUE(terminar());
  std::vector<evento_traza> poses = poses_del_robot(eventos());
  ASSERT_GE(poses.size(), 3u);
  const evento_traza &a = poses.front(), &z = poses.back();
  EXPECT_NEAR(a.x, m.inicio_x, 3.0);
  EXPECT_NEAR(a.y, m.inicio_y, 3.0);
  EXPECT_NEAR(std::remainder(a.rumbo - m.inicio_rumbo, 360.0), 0.0, 5.0);
  // About half a second at 20 cm/s, straight ahead.
  const double dx = z.x - a.x, dy = z.y - a.y, d = std::hypot(dx, dy);
  EXPECT_GT(d, 5.0);
  EXPECT_LT(d, 15.0);
  const double r = m.inicio_rumbo * std::numbers::pi / 180;
  EXPECT_GT((dx * std::cos(r) + dy * std::sin(r)) / d, 0.95);
}

INSTANTIATE_TEST_SUITE_P(ejemplo, mundo_enviado, ::testing::Values("pista.mundo", "sala.mundo", "laberinto.mundo"),
                         [](const auto& i) { return std::string(i.param).substr(0, std::string(i.param).find('.')); });

// Loaded with velkocarga, left running 45 s of board time as fast as it goes (no
// terminal: nobody is awaited), then the lap from the trace.
TEST(mundo_velkocarga, SigueEnEnsambladorDaUnaVueltaALaPista) {
  const mundo_ejemplo pista = leer_mundo("pista.mundo");
  carpeta_temporal carpeta;
  fs::copy_file(ejemplos / "pista.mundo", carpeta.ruta() / "pista.mundo");
  ASSERT_TRUE(construir_s19(ejemplos / "sigue.s", ejemplos / "ram.ld", carpeta.ruta() / "sigue.s19"));
  const std::string traza = carpeta.de("traza.jsonl");
  resultado r = lanzar(carpeta.ruta(),
                       {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", carpeta.ruta().string(), VELKOCARGA_BIN, "-com1",
                        "--segundos", "45", "sigue.s19"},
                       {"INTVELKO_COM1=sim:velocidad=max,mundo=pista.mundo,traza=" + traza});
  ASSERT_EQ(r.estado, 0) << r.salida << r.errores;
  EXPECT_NE(r.salida.find("PROGRAMA EN MARCHA\n\r"), std::string::npos) << r.salida;
  comprobar_vuelta(leer_traza(traza), pista);
}

}  // namespace
