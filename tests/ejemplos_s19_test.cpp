// The assembly samples in examples/, built with the README's commands and loaded
// with velkocarga on the simulated board, do what their comments say.
#include <gtest/gtest.h>

#include "tests/carga_prueba.h"

namespace {

namespace fs = std::filesystem;

class ejemplo_s19 : public prueba_carga {
 protected:
  // Builds examples/<nombre>.s with examples/<guion>.ld and starts velkocarga on it.
  void cargar(const std::string& nombre, const std::string& guion, const std::string& opciones) {
    fs::path ejemplos = fs::path(INTVELKO_FUENTES) / "examples";
    fs::path s19 = carpeta.ruta() / (nombre + ".s19");
    ASSERT_TRUE(construir_s19(ejemplos / (nombre + ".s"), ejemplos / (guion + ".ld"), s19)) << nombre;
    arrancar({"-com1", s19.string()}, opciones);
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

TEST_F(ejemplo_s19, MotorEntradaRunsMotorOneWhileInputOneIsPressed) {
  // Input 1 pressed from the start, released once the program has long been running.
  carpeta.escribir("guion.txt", "5000 entrada 1 off\n");
  cargar("motor_entrada", "eeprom", "cargada,entradas=FE,guion=" + (carpeta.ruta() / "guion.txt").string());
  hasta([](const std::vector<evento_traza>& ev) { return escrito_tras_arranque(ev, 0x00, 0x1004).size() >= 3; });
  EXPECT_EQ(escrito_tras_arranque(eventos(), 0x00, 0x1004), (std::vector<long>{0x00, 0x03, 0x00}));
}

}  // namespace
