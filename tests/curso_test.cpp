// The course's solutions pass their lessons: each solution runs on the simulated board
// at its fastest pace, in its lesson's world, and the trace shows the task done (the
// output lit, the blinks counted, the robot at its goal).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apoyo/lanzar.h"
#include "apoyo/lector_traza.h"
#include "apoyo/temporal.h"

namespace {

namespace fs = std::filesystem;

const fs::path curso = fs::path(INTVELKO_FUENTES) / "curso";

constexpr std::uint16_t portd = 0x1008;
constexpr unsigned salida_1 = 0x10;  // SALIDA 1 is port D bit 4

// The levels of SALIDA 1 as the program wrote them, with their board times.
std::vector<std::pair<double, bool>> salida_1_escrita(const std::vector<evento_traza>& ev) {
  std::vector<std::pair<double, bool>> r;
  for (const evento_traza& e : ev)
    if (e.ev == "write" && e.addr == portd) r.emplace_back(e.t, (e.val & salida_1) != 0);
  return r;
}

int encendidos(const std::vector<evento_traza>& ev) {
  int n = 0;
  bool antes = false;
  for (auto [t, on] : salida_1_escrita(ev)) {
    if (on && !antes) ++n;
    antes = on;
  }
  return n;
}

// When the robot first reached goal 1; negative when it never did.
double llegada_a_la_meta(const std::vector<evento_traza>& ev) {
  for (const evento_traza& e : ev)
    if (e.ev == "meta" && e.n == 1) return e.t;
  return -1;
}

// When a front bumper (ENTRADA 1 or 2, active low) first came on; negative when never.
double primer_choque(const std::vector<evento_traza>& ev) {
  for (const evento_traza& e : ev)
    if (e.ev == "entradas" && e.val >= 0 && (e.val & 0x03) != 0x03) return e.t;
  return -1;
}

struct leccion {
  const char* nombre;
  bool con_mundo;
  const char* guion;  // a scenario of the test's, or empty
  int segundos;       // of board time
  std::function<void(const std::vector<evento_traza>&)> comprobar;
};
void PrintTo(const leccion& l, std::ostream* os) { *os << l.nombre; }

class solucion : public ::testing::TestWithParam<leccion> {};

TEST_P(solucion, CumpleSuTarea) {
  const leccion& l = GetParam();
  carpeta_temporal carpeta;
  ASSERT_FALSE(carpeta.ruta().empty());
  // A short name: the command line takes 12 characters.
  fs::copy_file(curso / "soluciones" / (std::string(l.nombre) + ".vlk"), carpeta.ruta() / "sol.vlk");
  const std::string traza = (carpeta.ruta() / "traza.jsonl").string();
  std::string sim = "sim:velocidad=max,segundos=" + std::to_string(l.segundos) + ",traza=" + traza;
  if (l.con_mundo) sim += ",mundo=" + (curso / (std::string(l.nombre) + ".mundo")).string();
  if (*l.guion) sim += ",guion=" + carpeta.escribir("guion.txt", l.guion);
  // Run from the folder, as a user runs a program of the folder he is in.
  const std::string orden = "cd '" + carpeta.ruta().string() + "' && exec '" + INTVELKO_BIN + "' -com1 sol.vlk";
  resultado r = lanzar(carpeta.ruta(), {"sh", "-c", orden}, {"INTVELKO_COM1=" + sim});
  ASSERT_EQ(r.estado, 0) << r.salida << r.errores;
  ASSERT_NE(r.salida.find("ANALIZANDO PROGRAMA........OK!"), std::string::npos) << r.salida;
  ASSERT_NE(r.salida.find("EJECUTANDO PROGRAMA"), std::string::npos) << r.salida;
  l.comprobar(leer_traza(traza));
}

const leccion lecciones[] = {
    {"01_luz", false, "", 5,
     [](const auto& ev) {
       auto s = salida_1_escrita(ev);
       ASSERT_FALSE(s.empty());
       EXPECT_TRUE(s.back().second) << "SALIDA 1 is left on";
     }},
    {"02_parpadeo", false, "", 20, [](const auto& ev) { EXPECT_EQ(encendidos(ev), 5); }},
    {"03_pulsador", false, "1000 entrada 1 on\n2000 entrada 1 off\n", 3,
     [](const auto& ev) {
       bool encendida_antes = false, encendida = false, apagada_despues = false;
       for (auto [t, on] : salida_1_escrita(ev)) {
         if (on && t < 1.0) encendida_antes = true;
         if (on && t >= 1.0 && t < 2.0) encendida = true;
         if (!on && t >= 2.0) apagada_despues = true;
       }
       EXPECT_FALSE(encendida_antes) << "lit before the input was pressed";
       EXPECT_TRUE(encendida) << "not lit while the input was pressed";
       EXPECT_TRUE(apagada_despues) << "not put out once the input was released";
     }},
    {"04_adelante", true, "", 15, [](const auto& ev) { EXPECT_GE(llegada_a_la_meta(ev), 0); }},
    {"05_giro", true, "", 15, [](const auto& ev) { EXPECT_GE(llegada_a_la_meta(ev), 0); }},
    {"06_choques", true, "", 20,
     [](const auto& ev) {
       double choque = primer_choque(ev), meta = llegada_a_la_meta(ev);
       ASSERT_GE(choque, 0) << "no bumper touched the wall";
       EXPECT_GT(meta, choque) << "the goal behind the start, reached after the touch";
     }},
    // The goal lies past two right-angled corners: a robot that leaves the line at a
    // corner drives into the floor's edge and never reaches it.
    {"07_linea", true, "", 30, [](const auto& ev) { EXPECT_GE(llegada_a_la_meta(ev), 0); }},
    {"08_laberinto", true, "", 45, [](const auto& ev) { EXPECT_GE(llegada_a_la_meta(ev), 0); }},
};

INSTANTIATE_TEST_SUITE_P(curso, solucion, ::testing::ValuesIn(lecciones),
                         [](const auto& info) { return std::string(info.param.nombre); });

// Every lesson has its text, its student's program and its solution; a world where
// the text names one.
TEST(curso, CadaLeccionTieneSusFicheros) {
  for (const leccion& l : lecciones) {
    SCOPED_TRACE(l.nombre);
    const std::string n = l.nombre;
    EXPECT_TRUE(fs::is_regular_file(curso / (n + ".md")));
    EXPECT_TRUE(fs::is_regular_file(curso / (n + ".vlk")));
    EXPECT_TRUE(fs::is_regular_file(curso / "soluciones" / (n + ".vlk")));
    EXPECT_EQ(fs::is_regular_file(curso / (n + ".mundo")), l.con_mundo);
  }
}

}  // namespace
