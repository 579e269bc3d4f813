// The assembly samples in examples/, built with the README's commands and loaded
// with velkocarga on the simulated board, do what their comments say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/carga_prueba.h"

namespace {

namespace fs = std::filesystem;

// The README's build commands for `nombre`: its lines that start with a tool of
// binutils-m68hc1x and name nombre.s, nombre.o or nombre.elf.
std::vector<std::string> ordenes_del_readme(const std::string& nombre) {
  std::ifstream f(fs::path(INTVELKO_FUENTES) / "README.md");
  std::vector<std::string> v;
  for (std::string linea; std::getline(f, linea);)
    if (linea.starts_with("m68hc11-") && linea.find(" " + nombre + ".") != std::string::npos) v.push_back(linea);
  return v;
}

class ejemplo_s19 : public prueba_carga {
 protected:
  // Builds examples/<nombre>.s with the README's commands in a copy of examples/,
  // and starts velkocarga on the S19 file they make.
  void cargar(const std::string& nombre, const std::string& opciones) {
    fs::copy(fs::path(INTVELKO_FUENTES) / "examples", carpeta.ruta());
    std::vector<std::string> ordenes = ordenes_del_readme(nombre);
    ASSERT_EQ(ordenes.size(), 3u) << "the README builds " << nombre << " with as, ld and objcopy";
    for (const std::string& o : ordenes)
      ASSERT_EQ(std::system(("cd '" + carpeta.ruta().string() + "' && " + o).c_str()), 0) << o;
    arrancar({"-com1", nombre + ".s19"}, opciones);
    ASSERT_TRUE(term.esperar("PROGRAMA EN MARCHA\n\r")) << term.pantalla();
  }

  // Reads on until `hay` holds for the trace, then stops the board with a key.
  template <typename F>
  void hasta(F hay) {
    for (auto limite = std::chrono::steady_clock::now() + plazo_generoso;
         std::chrono::steady_clock::now() < limite && !hay(eventos());)
      term.leer_durante(50ms);
    term.escribir("x");
    ASSERT_EQ(fin(), 0) << term.pantalla();
  }
};

TEST_F(ejemplo_s19, MotorEntradaMueveElMotorUnoMientrasSePulsaLaEntradaUno) {
  // Input 1 pressed from the start, released once the program has long been running.
  carpeta.escribir("guion.txt", "5000 entrada 1 off\n");
  cargar("motor_entrada", "cargada,entradas=FE,guion=" + (carpeta.ruta() / "guion.txt").string());
  hasta([](const std::vector<evento_traza>& ev) { return escrito_tras_arranque(ev, 0x00, 0x1004).size() >= 3; });
  EXPECT_EQ(escrito_tras_arranque(eventos(), 0x00, 0x1004), (std::vector<long>{0x00, 0x03, 0x00}));
}

// The line follower's wheels from its two sensors: each sensor that sees the line
// (its input on) stops its own side's wheel, and the port is written only when
// that changes. The download ends about 1.2 s after the line opens.
TEST_F(ejemplo_s19, SigueParaLaRuedaDelLadoDelSensorQueVeLaLinea) {
  carpeta.escribir("guion.txt", "1600 entrada 3 on\n1900 entrada 4 on\n2200 entrada 3 off\n2500 entrada 4 off\n");
  cargar("sigue", "guion=" + (carpeta.ruta() / "guion.txt").string());
  hasta([](const std::vector<evento_traza>& ev) { return escrito_tras_arranque(ev, 0xFF, 0x1004).size() >= 6; });
  // Stopped at start; both forward; the left one stopped; both; the right one; neither.
  EXPECT_EQ(escrito_tras_arranque(eventos(), 0xFF, 0x1004), (std::vector<long>{0x00, 0x0F, 0x0C, 0x00, 0x03, 0x0F}));
}

// One lit output a step, outputs 1 to 3 on port D and 4 to 8 on port A.
struct luz {
  long d, a;
  double t;
};

std::vector<luz> luces(const std::vector<evento_traza>& ev) {
  std::vector<luz> v;
  long d = -1;
  bool arrancado = false;
  for (const evento_traza& e : ev) {
    if (e.ev == "boot" && e.val == 0xFF) arrancado = true;
    if (!arrancado || e.ev != "write") continue;
    if (e.addr == 0x1008) d = e.val;
    if (e.addr == 0x1000 && d >= 0) v.push_back({d, e.val, e.t});
  }
  return v;
}

TEST_F(ejemplo_s19, LucesToc2RecorreLasSalidasCadaVeinteInterrupciones) {
  cargar("luces_toc2", "");
  hasta([](const std::vector<evento_traza>& ev) { return luces(ev).size() >= 11; });
  const luz tabla[8] = {{0x10, 0, 0}, {0x08, 0, 0}, {0x04, 0, 0}, {0, 0x08, 0},
                        {0, 0x10, 0}, {0, 0x20, 0}, {0, 0x40, 0}, {0, 0x80, 0}};
  std::vector<luz> v = luces(eventos());
  ASSERT_GE(v.size(), 11u);
  for (std::size_t k = 0; k < v.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(v[k].d, tabla[k % 8].d);
    EXPECT_EQ(v[k].a, tabla[k % 8].a);
    // 20 compares 20000 E cycles apart: 0.2 s of the board's own time, to a few cycles.
    if (k >= 2) {
      EXPECT_NEAR(v[k].t - v[k - 1].t, 0.2, 50e-6);
    }
  }
}

}  // namespace
