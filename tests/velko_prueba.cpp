#include "tests/velko_prueba.h"

#include <algorithm>

const std::vector<escritura> escrituras_iniciales = {
    {0x1008, 0x00}, {0x1028, 0x00}, {0x1009, 0xFF}, {0x1026, 0x80}, {0x1000, 0x00}, {0x1004, 0x00}, {0x1008, 0x00},
};

void prueba_velko::SetUp() { ASSERT_FALSE(carpeta.ruta().empty()) << "no temporary folder"; }

std::string prueba_velko::ruta_traza() const { return (carpeta.ruta() / "traza.jsonl").string(); }

void prueba_velko::arrancar(const std::string& programa, const std::string& opciones_sim,
                            std::vector<std::string> argumentos, bool sin_color) {
  carpeta.escribir("prog.vlk", programa);
  opciones_programa o;
  o.argumentos = std::move(argumentos);
  std::string sim = "sim:";
  if (!opciones_sim.empty()) sim += opciones_sim + ",";
  o.com[0] = sim + "traza=" + ruta_traza();
  o.sin_color = sin_color;
  ASSERT_TRUE(term.arrancar(o, carpeta.ruta())) << "the program did not start";
}

bool prueba_velko::terminar() {
  // The prompt may already be the last thing on the screen, matched by the caller.
  if (!term.pantalla().ends_with(texto_prompt) && !term.esperar(texto_prompt)) return false;
  term.linea("");
  auto estado = term.esperar_fin();
  return estado.has_value() && *estado == 0 && term.pantalla().ends_with(texto_fin);
}

std::vector<escritura> prueba_velko::escrituras_del_programa() const {
  std::vector<escritura> todas = escrituras_de_puertos();
  auto inicio = std::search(todas.begin(), todas.end(), escrituras_iniciales.begin(), escrituras_iniciales.end());
  if (inicio == todas.end()) {
    ADD_FAILURE() << "the run did not initialise the board";
    return {};
  }
  return {inicio + static_cast<std::ptrdiff_t>(escrituras_iniciales.size()), todas.end()};
}

std::string prueba_velko::salida_de_la_corrida() const {
  std::string p = term.pantalla();
  std::size_t a = p.find(texto_ejecutando);
  if (a == std::string::npos) return {};
  a += std::string(texto_ejecutando).size();
  std::size_t z = p.find(texto_prompt, a);
  return p.substr(a, z == std::string::npos ? std::string::npos : z - a);
}
