// The world driven by scripted motor pin levels, no program: how far and which way
// the robot goes, what stops it, what it pushes, and when each sensor comes on.
#include "mundo/mundo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace {

// Port B levels: motor 1 (left) and motor 2 (right); DERECHA moves a default wheel forward.
constexpr std::uint8_t parados = 0x00;
constexpr std::uint8_t adelante = 0x0F;  // both on, both DERECHA
constexpr std::uint8_t atras = 0x05;     // both on, both IZQUIERDA
constexpr std::uint8_t gira_izquierda = 0x0D;  // left wheel back, right forward

constexpr std::int64_t ms = 1'000'000;

mundo_abierto crear(const std::string& texto) {
  descripcion_mundo d;
  std::string error;
  EXPECT_TRUE(mundo_analizar(texto, "prueba.mundo", d, error)) << error;
  return mundo_crear(d);
}

// Drives with `portb` from `t` for `lapso`, step by step; the time it ends at.
std::int64_t conducir(mundo& m, std::uint8_t portb, std::int64_t t, std::int64_t lapso) {
  mundo_fijar_motores(m, portb, t);
  mundo_avanzar(m, t + lapso);
  return t + lapso;
}

// Drives forward until input `entrada` changes to `on`; the robot's pose then, if it does within `plazo`.
std::optional<pose_mundo> hasta_que(mundo& m, int entrada, bool on, std::int64_t& t, std::int64_t plazo) {
  mundo_fijar_motores(m, adelante, t);
  std::uint8_t bit = static_cast<std::uint8_t>(1u << (entrada - 1));
  for (std::int64_t fin = t + plazo; t < fin; t += mundo_paso_ns) {
    mundo_avanzar(m, t + mundo_paso_ns);
    if (((mundo_entradas(m) & bit) != 0) == on) return mundo_robot(m);
  }
  return std::nullopt;
}

TEST(Mundo, RectoRecorreVelocidadPorTiempoEnSuRumbo) {
  struct caso {
    double rumbo;
    std::uint8_t portb;
    double dx, dy;  // per second at 20 cm/s
  };
  for (const caso& c : {caso{0, adelante, 20, 0}, caso{90, adelante, 0, 20}, caso{180, atras, 20, 0},
                        caso{-45, adelante, 20 / std::sqrt(2), -20 / std::sqrt(2)}}) {
    SCOPED_TRACE(c.rumbo);
    auto m = crear("suelo 400 400\ninicio 200 200 " + std::to_string(c.rumbo) + "\n");
    conducir(*m, c.portb, 0, 3000 * ms);
    pose_mundo p = mundo_robot(*m);
    // Three seconds, less the few milliseconds the wheels take to reach their speed.
    EXPECT_NEAR(p.x, 200 + 3 * c.dx, 0.6);
    EXPECT_NEAR(p.y, 200 + 3 * c.dy, 0.6);
    EXPECT_NEAR(std::remainder(p.rumbo - c.rumbo, 360), 0, 0.2);
  }
}

TEST(Mundo, OtraVelocidadYOtrosMotores) {
  // The left wheel on motor 3, forward on IZQUIERDA (direction bit clear); the right on motor 4.
  auto m = crear("suelo 400 400\ninicio 100 200 0\nrobot velocidad=30\nmotor izquierda 3 IZQUIERDA\n"
                 "motor derecha 4\n");
  conducir(*m, 0x10 | 0x40 | 0x80, 0, 2000 * ms);
  EXPECT_NEAR(mundo_robot(*m).x, 160, 0.6);
  EXPECT_EQ(mundo_ruedas(*m), (std::array<int, 2>{1, 1}));
  conducir(*m, adelante, 2000 * ms, 1000 * ms);
  EXPECT_NEAR(mundo_robot(*m).x, 160, 0.6) << "motors 1 and 2 drive nothing here";
}

TEST(Mundo, GiroSobreSuSitio) {
  auto m = crear("suelo 200 200\ninicio 100 100 0\n");
  conducir(*m, gira_izquierda, 0, 200 * ms);
  double antes = mundo_robot(*m).rumbo;
  EXPECT_GT(antes, 35) << "turning at once, within the wheels' grip";
  conducir(*m, gira_izquierda, 200 * ms, 300 * ms);
  pose_mundo p = mundo_robot(*m);
  // (20 + 20) cm/s over a 10 cm track: 4 rad/s, once up to speed.
  EXPECT_NEAR(p.rumbo - antes, 0.3 * 4 * 180 / std::numbers::pi, 0.5);
  EXPECT_NEAR(p.x, 100, 0.5);
  EXPECT_NEAR(p.y, 100, 0.5);
  EXPECT_EQ(mundo_ruedas(*m), (std::array<int, 2>{-1, 1}));
}

TEST(Mundo, GirarUnMinutoNoLoDescompone) {
  auto m = crear("suelo 200 200\ninicio 100 100 0\n");
  conducir(*m, gira_izquierda, 0, 60000 * ms);
  pose_mundo antes = mundo_robot(*m);
  conducir(*m, gira_izquierda, 60000 * ms, 100 * ms);
  pose_mundo p = mundo_robot(*m);
  EXPECT_GT(p.rumbo, -180);
  EXPECT_LE(p.rumbo, 180);
  EXPECT_NEAR(std::remainder(p.rumbo - antes.rumbo, 360), 0.1 * 4 * 180 / std::numbers::pi, 0.5) << "still 4 rad/s";
  EXPECT_NEAR(p.x, 100, 0.5);
  EXPECT_NEAR(p.y, 100, 0.5);
}

TEST(Mundo, LaParedLoParaYSuParachoquesSeEnciende) {
  auto m = crear("suelo 300 150\nmuro 100 0 10 150\ninicio 50 75 0\n");
  conducir(*m, adelante, 0, 1000 * ms);
  EXPECT_EQ(mundo_entradas(*m), 0) << "not there yet, at x " << mundo_robot(*m).x;
  conducir(*m, adelante, 1000 * ms, 3000 * ms);
  pose_mundo p = mundo_robot(*m);
  EXPECT_NEAR(p.x, 100 - 7.5, 0.5) << "its front against the muro";
  EXPECT_NEAR(p.rumbo, 0, 1);
  EXPECT_EQ(mundo_entradas(*m), 0x03) << "both front bumpers, inputs 1 and 2";
  EXPECT_EQ(mundo_sensores(*m), (std::vector<bool>{true, true, false, false}));
  // Backing off releases them.
  conducir(*m, atras, 4000 * ms, 500 * ms);
  EXPECT_EQ(mundo_entradas(*m), 0);
  EXPECT_LT(mundo_robot(*m).x, 100 - 7.5 - 5);
}

TEST(Mundo, ElBordeDelSueloEsUnaPared) {
  auto m = crear("suelo 100 100\ninicio 50 50 90\n");
  conducir(*m, adelante, 0, 4000 * ms);
  EXPECT_NEAR(mundo_robot(*m).y, 100 - 7.5, 0.5);
  EXPECT_EQ(mundo_entradas(*m), 0x03);
}

// The six bumpers on inputs 1 to 6, as a set: bit n-1 for input n.
const char* const seis_parachoques = "parachoques 1 delante_izquierda\nparachoques 2 delante_derecha\nparachoques 3 delante\n"
                                     "parachoques 4 detras\nparachoques 5 izquierda\nparachoques 6 derecha\n";
unsigned tocados(const mundo& m) {
  unsigned r = 0;
  std::vector<bool> s = mundo_sensores(m);
  for (std::size_t i = 0; i < s.size(); ++i) r |= s[i] ? 1u << i : 0u;
  return r;
}
constexpr unsigned di = 1, dd = 2, de = 4, de_ = 8, iz = 16, dr = 32;  // the six sides' bits

TEST(Mundo, CadaParachoquesSoloConSuLado) {
  struct caso {
    const char* nombre;
    const char* mundo;      // a 300 x 300 floor; the robot, 15 x 12, and what it meets
    std::uint8_t portb;     // driven until the first touch; parados: it starts touching
    unsigned esperados;
    bool sigue;             // still the same sides after half a second more of pushing
  };
  const caso casos[] = {
      {"de frente contra un muro", "muro 150 0 10 300\ninicio 100 150 0\n", adelante, di | dd | de, true},
      {"marcha atrás contra una pared", "pared 100 0 100 300\ninicio 130 150 0\n", atras, de_, true},
      {"el lado izquierdo apoyado", "pared 0 200 300 200\ninicio 150 194 0\n", parados, iz, false},
      {"el lado derecho apoyado", "pared 0 200 300 200\ninicio 150 194 180\n", parados, dr, false},
      {"la trasera apoyada", "muro 100 0 10 300\ninicio 117.5 150 0\n", parados, de_, false},
      {"el lado izquierdo a lo largo de una pared", "pared 0 200 300 200\ninicio 100 194 0\n", adelante, iz, true},
      {"esquina delantera izquierda a 45°", "pared 0 200 300 200\ninicio 150 150 45\n", adelante, di | de | iz, false},
      {"esquina delantera derecha a 45°", "pared 200 0 200 300\ninicio 150 150 45\n", adelante, dd | de | dr, false},
      {"esquina trasera derecha a 45°", "pared 0 100 300 100\ninicio 150 150 45\n", atras, de_ | dr, false},
      {"esquina trasera izquierda a 45°", "pared 0 200 300 200\ninicio 150 150 -45\n", atras, de_ | iz, false},
      {"esquina delantera derecha a 30°: el frente", "pared 200 0 200 300\ninicio 150 150 30\n", adelante, dd | de, false},
      {"un poste ante la mitad izquierda", "muro 120 151 2 2\ninicio 100 150 0\n", adelante, di | de, true},
      {"un poste ante la mitad derecha", "muro 120 147 2 2\ninicio 100 150 0\n", adelante, dd | de, true},
  };
  for (const caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto m = crear(std::string("suelo 300 300\n") + c.mundo + seis_parachoques);
    std::int64_t t = 0;
    if (c.portb != parados) {
      mundo_fijar_motores(*m, c.portb, 0);
      for (; t < 5000 * ms && tocados(*m) == 0; t += mundo_paso_ns) mundo_avanzar(*m, t + mundo_paso_ns);
    }
    EXPECT_EQ(tocados(*m), c.esperados) << "at the first touch, " << t / ms << " ms";
    if (!c.sigue) continue;
    conducir(*m, c.portb, t, 500 * ms);
    EXPECT_EQ(tocados(*m), c.esperados) << "pushing on";
  }
}

TEST(Mundo, EmpujaUnaCaja) {
  auto m = crear("suelo 300 150\ncaja 80 70 10 10 masa=0.5\ninicio 50 75 0\n");
  pose_mundo antes = mundo_cajas(*m).at(0);
  EXPECT_NEAR(antes.x, 85, 1e-4);
  EXPECT_NEAR(antes.y, 75, 1e-4);
  conducir(*m, adelante, 0, 3000 * ms);
  pose_mundo despues = mundo_cajas(*m).at(0);
  pose_mundo robot = mundo_robot(*m);
  EXPECT_GT(despues.x, antes.x + 30) << "pushed along";
  EXPECT_NEAR(despues.x - robot.x, 7.5 + 5, 1) << "ahead of the robot's front";
  EXPECT_EQ(mundo_entradas(*m) & 0x03, 0x03) << "its front bumpers on while it pushes";
  // Released, the box stops at once on the floor.
  conducir(*m, parados, 3000 * ms, 1000 * ms);
  double parada = mundo_cajas(*m).at(0).x;
  conducir(*m, parados, 4000 * ms, 1000 * ms);
  EXPECT_EQ(mundo_cajas(*m).at(0).x, parada);
}

TEST(Mundo, UnaCajaPesadaFrenaAlRobot) {
  auto ligera = crear("suelo 400 150\ncaja 70 60 30 30 masa=0.2\ninicio 50 75 0\n");
  auto pesada = crear("suelo 400 150\ncaja 70 60 30 30 masa=50\ninicio 50 75 0\n");
  conducir(*ligera, adelante, 0, 3000 * ms);
  conducir(*pesada, adelante, 0, 3000 * ms);
  EXPECT_GT(mundo_cajas(*ligera)[0].x, 130);
  EXPECT_LT(mundo_cajas(*pesada)[0].x, 86) << "too heavy for the wheels' grip";
}

TEST(Mundo, SensorDeLineaSeEnciendeEncimaYSeApagaAlPasar) {
  // A line 2 cm wide across the floor at x = 100; the default left sensor sits 6.5 cm ahead of the centre.
  auto m = crear("suelo 300 150\nlinea 2 100 0 100 150\ninicio 50 75 0\n");
  EXPECT_EQ(mundo_entradas(*m), 0);
  std::int64_t t = 0;
  auto on = hasta_que(*m, 3, true, t, 5000 * ms);
  ASSERT_TRUE(on);
  EXPECT_NEAR(on->x + 6.5, 99, 0.3) << "on as it reaches the line's near edge";
  EXPECT_EQ(mundo_entradas(*m), 0x0C) << "both line sensors, inputs 3 and 4, side by side";
  auto off = hasta_que(*m, 3, false, t, 5000 * ms);
  ASSERT_TRUE(off);
  EXPECT_NEAR(off->x + 6.5, 101, 0.3) << "off past its far edge";
  EXPECT_EQ(mundo_entradas(*m), 0);
}

TEST(Mundo, SensorDeLineaPorLosTramosDeUnaPoligonal) {
  // A closed square track; the robot put down over each side in turn, and off it.
  auto m = crear("suelo 200 200\nlinea 3 50 50 150 50 150 150 50 150 50 50\nsensor_linea 1 0 0\n");
  struct caso {
    double x, y;
    bool on;
  };
  for (const caso& c : {caso{100, 50, true}, caso{150, 100, true}, caso{100, 151.4, true}, caso{50, 100, true},
                        caso{100, 100, false}, caso{100, 52, false}, caso{151.6, 100, false}}) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
    mundo_mover_robot(*m, {c.x, c.y, 0});
    EXPECT_EQ(mundo_entradas(*m) == 0x01, c.on);
  }
}

TEST(Mundo, UnaLineaFinaCruzadaDeprisaSeVe) {
  // At 500 cm/s a step of 5 ms carries the sensor 2.5 cm: over a 1 cm line, wherever the
  // line falls between two steps, the path swept in between crosses it.
  for (double x : {1000.0, 1000.5, 1001.0, 1001.5, 1002.0, 1002.4}) {
    SCOPED_TRACE(x);
    auto m = crear("suelo 2000 200\nrobot velocidad=500\ninicio 100 100 0\nsensor_linea 1 6.5 0\n"
                   "linea 1 " + std::to_string(x) + " 0 " + std::to_string(x) + " 200\n"
                   // Beside the path, 1 cm clear of the sensor's: never seen.
                   "linea 1 500 101.5 500 200\n");
    int pasos_on = 0;
    bool pasado = false;
    mundo_fijar_motores(*m, adelante, 0);
    for (std::int64_t t = 0; !pasado && t < 5000 * ms; t += mundo_paso_ns) {
      mundo_avanzar(*m, t + mundo_paso_ns);
      pose_mundo p = mundo_robot(*m);
      if (mundo_entradas(*m) & 0x01) {
        ++pasos_on;
        EXPECT_GT(p.x + 6.5, x - 0.5) << "not before the line";
        EXPECT_LT(p.x + 6.5, x + 0.5 + 2.6) << "within a step past it";
      }
      pasado = p.x + 6.5 > x + 10;
    }
    ASSERT_TRUE(pasado);
    EXPECT_GE(pasos_on, 1) << "on for the step that crossed it";
    EXPECT_LE(pasos_on, 2) << "and the next, where a step ends on the line";
    EXPECT_EQ(mundo_entradas(*m) & 0x01, 0) << "off once past";
  }
}

TEST(Mundo, UnRobotMasPesadoEmpujaCajasMasPesadas) {
  // The wheels push with up to 0.8 times the robot's weight, the floor holds a box with 0.4
  // times its own: a robot moves a box of up to about twice its mass, and slips on a heavier one.
  struct caso {
    const char* mundo;
    bool mueve;  // the box goes along
  };
  for (const caso& c : {caso{"robot masa=1\ncaja 70 60 30 30 masa=1.5\n", true},
                        caso{"robot masa=1\ncaja 70 60 30 30 masa=3\n", false},
                        caso{"robot masa=2\ncaja 70 60 30 30 masa=3\n", true},
                        caso{"robot masa=4\ncaja 70 60 30 30 masa=7\n", true},
                        caso{"robot masa=0.5\ncaja 70 60 30 30 masa=1.5\n", false},
                        caso{"muro 70 0 30 150\n", false}}) {
    SCOPED_TRACE(c.mundo);
    auto m = crear(std::string("suelo 400 150\ninicio 50 75 0\n") + c.mundo);
    bool patino_al_salir = false;
    std::int64_t t = 0;
    mundo_fijar_motores(*m, adelante, 0);
    for (; t < 500 * ms; t += mundo_paso_ns) {
      mundo_avanzar(*m, t + mundo_paso_ns);
      patino_al_salir = patino_al_salir || mundo_patina(*m);
    }
    EXPECT_FALSE(patino_al_salir) << "starting from rest, before it meets anything, it does not slip";
    conducir(*m, adelante, t, 3000 * ms);
    double avance = mundo_robot(*m).x - 50;
    EXPECT_EQ(avance > 30, c.mueve) << "went " << avance << " cm";
    EXPECT_EQ(mundo_patina(*m), !c.mueve) << "its wheels slip when it pushes what it cannot move";
    conducir(*m, parados, t + 3000 * ms, 100 * ms);
    EXPECT_FALSE(mundo_patina(*m)) << "stopped wheels do not slip";
  }
}

TEST(Mundo, LaMetaSeAnotaAlEntrarSuCentroUnaVez) {
  // Goal 2 lies ahead: the centre enters it at x 150, 100 cm from the start at 20 cm/s.
  auto m = crear("suelo 300 150\nmeta 250 0 40 40\nmeta 150 60 20 30\ninicio 50 75 0\n");
  EXPECT_TRUE(mundo_tomar_metas(*m).empty());
  std::int64_t t = conducir(*m, adelante, 0, 6000 * ms);
  std::vector<llegada_meta> l = mundo_tomar_metas(*m);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].n, 2);
  EXPECT_GT(l[0].t, 5000 * ms);
  EXPECT_LT(l[0].t, 5100 * ms) << "at the step it entered, the wheels' start included";
  EXPECT_TRUE(mundo_tomar_metas(*m).empty()) << "taken once";
  // Out backwards and in again: once is all until a reset.
  t = conducir(*m, atras, t, 3000 * ms);
  t = conducir(*m, adelante, t, 3000 * ms);
  EXPECT_TRUE(mundo_tomar_metas(*m).empty());
  // Put down inside is not arriving; after a reset, driving in counts again.
  mundo_mover_robot(*m, {270, 20, 0});
  EXPECT_TRUE(mundo_tomar_metas(*m).empty());
  mundo_reiniciar(*m);
  conducir(*m, adelante, t, 6000 * ms);
  l = mundo_tomar_metas(*m);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].n, 2);
  EXPECT_GT(l[0].t, t + 5000 * ms);
}

TEST(Mundo, InterruptorDeObstaculoASuDistancia) {
  auto m = crear("suelo 300 150\nmuro 150 0 10 150\ninicio 50 75 0\nobstaculo 5 20\n");
  std::int64_t t = 0;
  auto on = hasta_que(*m, 5, true, t, 10000 * ms);
  ASSERT_TRUE(on);
  EXPECT_NEAR(on->x + 7.5, 150 - 20, 0.3) << "its front 20 cm from the muro";
  // Turned away, nothing ahead within reach.
  mundo_mover_robot(*m, {on->x, on->y, 90});
  EXPECT_EQ(mundo_entradas(*m), 0);
  // A box counts as an obstacle too, and the sensor's own heading counts.
  auto c = crear("suelo 300 150\ncaja 100 100 10 10\ninicio 105 70 0\nobstaculo 2 30 0 0 90\n");
  EXPECT_EQ(mundo_entradas(*c), 0x02);
  // Pressed into a box, it still sees the box.
  auto e = crear("suelo 300 150\ncaja 100 70 10 10\ninicio 50 75 0\nobstaculo 3 5 7.5 0 0\n");
  mundo_mover_robot(*e, {95, 75, 0});
  EXPECT_EQ(mundo_entradas(*e), 0x04);
}

TEST(Mundo, LaMismaSecuenciaDaLasMismasPoses) {
  const std::string texto = "suelo 200 150\ncaja 90 60 12 12\ncaja 120 85 8 20 masa=1\nmuro 160 0 5 150\n"
                            "inicio 50 75 10\n";
  struct tramo {
    std::uint8_t portb;
    std::int64_t lapso;
  };
  const std::vector<tramo> guion = {{adelante, 2500 * ms}, {gira_izquierda, 300 * ms}, {adelante, 1500 * ms},
                                    {atras, 700 * ms},     {parados, 200 * ms},        {0x0E, 900 * ms}};
  auto recorrer = [&] {
    auto m = crear(texto);
    std::vector<pose_mundo> poses;
    std::int64_t t = 0;
    for (const tramo& p : guion) {
      t = conducir(*m, p.portb, t, p.lapso);
      poses.push_back(mundo_robot(*m));
      for (const pose_mundo& c : mundo_cajas(*m)) poses.push_back(c);
    }
    return poses;
  };
  auto a = recorrer(), b = recorrer();
  EXPECT_EQ(a, b);
  EXPECT_NE(a[1], (pose_mundo{96, 66, 0})) << "the first box did move";
}

TEST(Mundo, QuietoNoPideTiempo) {
  auto m = crear("suelo 200 150\ncaja 80 70 10 10\ninicio 50 75 0\n");
  constexpr auto nunca = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(mundo_proximo_paso(*m), nunca) << "at rest from the start";
  mundo_fijar_motores(*m, adelante, 40 * ms);
  EXPECT_EQ(mundo_proximo_paso(*m), 40 * ms + mundo_paso_ns) << "stepping from the moment the wheels turn";
  mundo_avanzar(*m, 2000 * ms);
  EXPECT_EQ(mundo_proximo_paso(*m), 2000 * ms + mundo_paso_ns);
  mundo_fijar_motores(*m, parados, 2000 * ms);
  mundo_avanzar(*m, 3000 * ms);
  EXPECT_EQ(mundo_proximo_paso(*m), nunca) << "robot and pushed box come to rest";
  pose_mundo p = mundo_robot(*m);
  mundo_avanzar(*m, 60000 * ms);
  EXPECT_EQ(mundo_robot(*m), p);
  // Another motor's pins, or a wheel already stopped, wake nothing.
  mundo_fijar_motores(*m, 0x30, 61000 * ms);
  EXPECT_EQ(mundo_proximo_paso(*m), nunca);
}

TEST(Mundo, MoverYReiniciar) {
  auto m = crear("suelo 200 150\ncaja 80 70 10 10\ninicio 50 75 0\n");
  conducir(*m, adelante, 0, 2000 * ms);
  conducir(*m, parados, 2000 * ms, 1000 * ms);
  mundo_mover_robot(*m, {150, 30, 135});
  pose_mundo p = mundo_robot(*m);
  EXPECT_NEAR(p.x, 150, 1e-3);
  EXPECT_NEAR(p.y, 30, 1e-3);
  EXPECT_NEAR(p.rumbo, 135, 1e-3);
  EXPECT_EQ(mundo_proximo_paso(*m), std::numeric_limits<std::int64_t>::max()) << "put down at rest";
  mundo_reiniciar(*m);
  EXPECT_EQ(mundo_robot(*m), (pose_mundo{50, 75, 0}));
  EXPECT_NEAR(mundo_cajas(*m)[0].x, 85, 1e-4);
  EXPECT_NEAR(mundo_cajas(*m)[0].y, 75, 1e-4);
  // Dropped against a wall, its bumper reads the contact at once.
  mundo_mover_robot(*m, {200 - 7.5, 75, 0});
  EXPECT_EQ(mundo_entradas(*m), 0x03);
}

}  // namespace
