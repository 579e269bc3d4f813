// The simulated board's time, end to end: a run is the same at every pace, byte for
// byte, while its wall time follows the pace; segundos= ends a run at its second; a
// person's keys are waited for in real time and stop the run at any pace; the shipped
// line followers give the same trace twice.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "apoyo/lanzar.h"
#include "tests/carga_prueba.h"
#include "tests/velko_prueba.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path ejemplos = fs::path(INTVELKO_FUENTES) / "examples";

std::string leer_todo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// `args` run in the folder `c` (the program names are short, as intvelko takes them),
// with standard input at its end.
resultado lanzar_en(const carpeta_temporal& c, std::vector<std::string> args, const std::vector<std::string>& entorno) {
  args.insert(args.begin(), {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", c.ruta().string()});
  return lanzar(c.ruta(), args, entorno);
}

struct corrida {
  resultado r;
  double pared = 0;  // seconds
  std::string traza, ondas;
};

// intvelko on `programa` with the board's options `sim`, no terminal, standard input
// at its end, as the teacher's loop runs it; with a trace and a waveform.
corrida correr_sin_terminal(const carpeta_temporal& c, const std::string& programa, const std::string& sim,
                            const std::string& nombre) {
  const std::string traza = c.de(nombre + ".jsonl"), ondas = c.de(nombre + ".vcd");
  auto t0 = std::chrono::steady_clock::now();
  corrida k;
  k.r = lanzar_en(c, {INTVELKO_BIN, "-com1", programa},
               {"INTVELKO_COM1=sim:" + sim + ",traza=" + traza + ",vcd=" + ondas, "INTVELKO_COM2=sim:apagada",
                "INTVELKO_COM3=sim:apagada", "INTVELKO_COM4=sim:apagada"});
  k.pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  k.traza = leer_todo(traza);
  k.ondas = leer_todo(ondas);
  return k;
}

std::vector<evento_traza> poses_del_robot(const std::vector<evento_traza>& eventos) {
  std::vector<evento_traza> v;
  for (const evento_traza& e : eventos)
    if (e.ev == "robot" && e.pose) v.push_back(e);
  return v;
}

double ultimo_t(const std::vector<evento_traza>& ev) { return ev.empty() ? 0 : ev.back().t; }

const evento_traza* buscar(const std::vector<evento_traza>& ev, const std::string& que) {
  for (const evento_traza& e : ev)
    if (e.ev == que) return &e;
  return nullptr;
}

// The pace table: the line follower on its track until the board's time is up. The
// same trace, waveform and screen at every pace; the wall time about the board's time
// over the pace; the end at the second that segundos= gives.
TEST(TiempoPlaca, CadaVelocidadDaLaMismaCorridaEnSuTiempoDePared) {
  carpeta_temporal c;
  fs::copy_file(ejemplos / "pista.mundo", c.ruta() / "pista.mundo");
  fs::copy_file(ejemplos / "sigue.vlk", c.ruta() / "sigue.vlk");
  constexpr int segundos = 3;
  const struct {
    const char* velocidad;
    double ritmo;  // 0: as fast as it goes
  } casos[] = {{"1", 1}, {"0.25", 0.25}, {"4", 4}, {"max", 0}};
  corrida referencia;
  for (const auto& caso : casos) {
    SCOPED_TRACE(std::string("velocidad=") + caso.velocidad);
    corrida k = correr_sin_terminal(
        c, "sigue.vlk", "mundo=pista.mundo,segundos=" + std::to_string(segundos) + ",velocidad=" + caso.velocidad,
        caso.velocidad);
    ASSERT_EQ(k.r.estado, 0) << k.r.salida << k.r.errores;
    const std::vector<evento_traza> ev = leer_traza(c.de(std::string(caso.velocidad) + ".jsonl"));
    ASSERT_GT(ev.size(), 100u);

    // The run ends at its second, with one line that says so, at the next statement.
    const evento_traza* fin = buscar(ev, "fin_tiempo");
    ASSERT_NE(fin, nullptr);
    EXPECT_DOUBLE_EQ(fin->t, segundos);
    EXPECT_NE(k.r.salida.find(": Se acabó el tiempo de la placa\n\r"), std::string::npos) << k.r.salida;
    EXPECT_LT(ultimo_t(ev), segundos + 0.1);
    EXPECT_FALSE(poses_del_robot(ev).empty()) << "the robot drove";

    // The board's time against the wall's: generous, as the machine is shared.
    const double tablero = ultimo_t(ev) - ev.front().t;
    if (caso.ritmo > 0) {
      EXPECT_GT(k.pared, 0.8 * tablero / caso.ritmo);
      EXPECT_LT(k.pared, 1.6 * tablero / caso.ritmo + 2.0);
    } else {
      // Against the run at pace 1 of this same test, not a fixed figure: a loaded machine
      // slows the program's start-up alike in both.
      EXPECT_LT(k.pared, referencia.pared / 2) << "max runs far faster than real time";
    }

    if (caso.ritmo == 1) {
      referencia = k;
      continue;
    }
    EXPECT_TRUE(k.traza == referencia.traza) << "the trace differs from the one at velocidad=1";
    EXPECT_TRUE(k.ondas == referencia.ondas) << "the waveform differs from the one at velocidad=1";
    EXPECT_EQ(k.r.salida, referencia.r.salida);
  }
}

// Standard input a pipe that ends a second after the run, as a slow script feeds it:
// nobody types there, so the board's time stands while the prompt reads it, and the
// robot, its motors still on when the time is up, goes no further than with the input
// at its end at once.
TEST(TiempoPlaca, LaPreguntaLeidaDeUnaTuberiaNoHaceCorrerLaPlaca) {
  carpeta_temporal c;
  fs::copy_file(ejemplos / "pista.mundo", c.ruta() / "pista.mundo");
  fs::copy_file(ejemplos / "sigue.vlk", c.ruta() / "sigue.vlk");
  const std::string sim = "mundo=pista.mundo,velocidad=max,segundos=2";
  corrida ya = correr_sin_terminal(c, "sigue.vlk", sim, "ya");
  const std::string traza = c.de("tarde.jsonl");
  resultado tarde = lanzar_en(c, {"/bin/sh", "-c", "sleep 1 | exec \"$0\" -com1 sigue.vlk", INTVELKO_BIN},
                              {"INTVELKO_COM1=sim:" + sim + ",traza=" + traza, "INTVELKO_COM2=sim:apagada",
                               "INTVELKO_COM3=sim:apagada", "INTVELKO_COM4=sim:apagada"});
  ASSERT_EQ(ya.r.estado, 0) << ya.r.salida << ya.r.errores;
  ASSERT_EQ(tarde.estado, 0) << tarde.salida << tarde.errores;
  EXPECT_FALSE(poses_del_robot(leer_traza(c.de("ya.jsonl"))).empty());
  EXPECT_TRUE(leer_todo(traza) == ya.traza) << "the board ran on while the prompt read the pipe";
  EXPECT_EQ(tarde.salida, ya.r.salida);
}

// The shipped line follower, twice at max for half a minute of board time: the same
// trace file, byte for byte, and in well under the half minute.
TEST(TiempoPlaca, SigueDosVecesAMaxDaLaMismaTraza) {
  carpeta_temporal c;
  fs::copy_file(ejemplos / "pista.mundo", c.ruta() / "pista.mundo");
  fs::copy_file(ejemplos / "sigue.vlk", c.ruta() / "sigue.vlk");
  const std::string sim = "mundo=pista.mundo,velocidad=max,segundos=30";
  corrida a = correr_sin_terminal(c, "sigue.vlk", sim, "a");
  corrida b = correr_sin_terminal(c, "sigue.vlk", sim, "b");
  ASSERT_EQ(a.r.estado, 0);
  ASSERT_EQ(b.r.estado, 0);
  EXPECT_GT(poses_del_robot(leer_traza(c.de("a.jsonl"))).size(), 200u);
  EXPECT_TRUE(a.traza == b.traza) << "two runs at max gave different traces";
  EXPECT_TRUE(a.ondas == b.ondas);
  EXPECT_EQ(a.r.salida, b.r.salida);
  EXPECT_LT(a.pared, 15.0);
}

// The assembly line follower loaded with velkocarga, twice at max: the same trace.
TEST(TiempoPlaca, VelkocargaConSigueDosVecesAMaxDaLaMismaTraza) {
  carpeta_temporal c;
  fs::copy_file(ejemplos / "pista.mundo", c.ruta() / "pista.mundo");
  ASSERT_TRUE(construir_s19(ejemplos / "sigue.s", ejemplos / "ram.ld", c.ruta() / "sigue.s19"));
  std::string trazas[2];
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    const std::string traza = c.de("v" + std::to_string(vez) + ".jsonl");
    resultado r = lanzar_en(c, {VELKOCARGA_BIN, "-com1", "--segundos", "20", "sigue.s19"},
                         {"INTVELKO_COM1=sim:mundo=pista.mundo,velocidad=max,traza=" + traza});
    ASSERT_EQ(r.estado, 0) << r.salida << r.errores;
    trazas[vez] = leer_todo(traza);
    const std::vector<evento_traza> ev = leer_traza(traza);
    EXPECT_GT(poses_del_robot(ev).size(), 100u);
    // It ran its 20 s of board time from the end of the download (about 0.65 s after
    // the start byte, each byte waiting for its echo), and stopped there.
    const evento_traza* arranque = buscar(ev, "boot");
    ASSERT_NE(arranque, nullptr);
    EXPECT_GT(ultimo_t(ev) - arranque->t, 20.3);
    EXPECT_LT(ultimo_t(ev) - arranque->t, 20.8);
  }
  EXPECT_TRUE(trazas[0] == trazas[1]) << "two loads at max gave different traces";
}

// The board's segundos= ends velkocarga's wait too, before its own --segundos.
TEST(TiempoPlaca, SegundosDeLaPlacaAcabanLaEsperaDeVelkocarga) {
  carpeta_temporal c;
  fs::copy_file(ejemplos / "pista.mundo", c.ruta() / "pista.mundo");
  ASSERT_TRUE(construir_s19(ejemplos / "sigue.s", ejemplos / "ram.ld", c.ruta() / "sigue.s19"));
  const std::string traza = c.de("t.jsonl");
  resultado r = lanzar_en(c, {VELKOCARGA_BIN, "-com1", "--segundos", "600", "sigue.s19"},
                          {"INTVELKO_COM1=sim:mundo=pista.mundo,velocidad=max,segundos=5,traza=" + traza});
  ASSERT_EQ(r.estado, 0) << r.salida << r.errores;
  EXPECT_NE(r.salida.find("Tarjeta simulada detenida"), std::string::npos) << r.salida;
  const std::vector<evento_traza> ev = leer_traza(traza);
  const evento_traza* fin = buscar(ev, "fin_tiempo");
  ASSERT_NE(fin, nullptr);
  EXPECT_DOUBLE_EQ(fin->t, 5);
  EXPECT_LT(ultimo_t(ev), 5.1);
}

class tiempo_con_teclado : public prueba_velko {};

// ESPERA(0) at max: the board's time does not race while the key is awaited; the
// key is in the trace at the board time it came, and the run goes on after it.
TEST_F(tiempo_con_teclado, EsperaCeroAMaxEsperaLaTeclaEnTiempoReal) {
  fs::copy_file(ejemplos / "pista.mundo", carpeta.ruta() / "pista.mundo");
  arrancar("MOTOR(1,DERECHA); MOTOR(2,DERECHA); ESPERA(0); MOTOR(1,OFF); MOTOR(2,OFF);\n",
           "cargada,mundo=pista.mundo,velocidad=max", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar("PULSE UNA TECLA PARA CONTINUAR")) << term.pantalla();
  auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1s);
  term.escribir("x");
  ASSERT_TRUE(term.esperar(texto_terminado)) << term.pantalla();
  const double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_TRUE(terminar());
  const std::vector<evento_traza> ev = eventos();
  const evento_traza* tecla = buscar(ev, "tecla");
  ASSERT_NE(tecla, nullptr);
  EXPECT_EQ(tecla->val, 'x');
  // The wait began with the second motor's write, PORTB 0x0F.
  double desde = -1;
  for (const evento_traza& e : ev)
    if (e.ev == "write" && e.addr == 0x1004 && e.val == 0x0F) desde = e.t;
  ASSERT_GE(desde, 0);
  EXPECT_LT(desde, tecla->t);
  EXPECT_LT(tecla->t - desde, pared + 0.5) << "the board ran ahead of the wall while the key was awaited";
  // Both motors on for that while: the robot drove at its speed, about 20 cm/s, no farther.
  std::vector<evento_traza> poses = poses_del_robot(ev);
  ASSERT_GE(poses.size(), 2u);
  const double recorrido = std::hypot(poses.back().x - poses.front().x, poses.back().y - poses.front().y);
  EXPECT_LT(recorrido, 30 * (pared + 1));
}

// A space typed at max stops an endless run, as at any pace; the trace shows it.
TEST_F(tiempo_con_teclado, UnEspacioAMaxParaLaCorrida) {
  arrancar("REPITE(0) { SALIDA(1,ON); SALIDA(1,OFF); }\n", "cargada,velocidad=max", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar("Linea 1: SALIDA(1,OFF);")) << term.pantalla();
  term.escribir(" ");
  ASSERT_TRUE(term.esperar("Programa interrumpido por usuario\n\r")) << term.pantalla();
  ASSERT_TRUE(terminar());
  const std::vector<evento_traza> ev = eventos();
  const evento_traza* tecla = buscar(ev, "tecla");
  ASSERT_NE(tecla, nullptr);
  EXPECT_EQ(tecla->val, ' ');
  // Taken during the run, after its first statement's writes.
  double primera = -1;
  for (const evento_traza& e : ev)
    if (e.ev == "write" && e.addr == 0x1000 && primera < 0) primera = e.t;
  EXPECT_GT(tecla->t, primera);
}

}  // namespace
