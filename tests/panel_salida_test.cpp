// intvelko with the board panel open, as a user ends it: whatever browsers and slow
// clients are still connected, the program is gone within a second of its last line.
#include <gtest/gtest.h>

#include "apoyo/cliente_panel.h"
#include "tests/velko_prueba.h"

namespace {

class panel_salida : public prueba_velko {};

TEST_F(panel_salida, ElProgramaAcabaEnSeguidaConClientesConectados) {
  arrancar("SALIDA(1,ON);\n", "cargada,panel", {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar("PUERTO: COM1")) << term.pantalla();
  // "Panel de la placa: http://127.0.0.1:PORT/?t=KEY"
  const std::string prefijo = "Panel de la placa: http://127.0.0.1:";
  std::string pantalla = term.pantalla();
  std::size_t inicio = pantalla.find(prefijo);
  ASSERT_NE(inicio, std::string::npos) << pantalla;
  inicio += prefijo.size();
  std::size_t barra = pantalla.find("/?t=", inicio);
  ASSERT_NE(barra, std::string::npos) << pantalla;
  int puerto = std::stoi(pantalla.substr(inicio, barra - inicio));
  std::string ruta = pantalla.substr(barra, 4 + 32);

  // A page whose stream nobody reads, and clients sending their requests a byte at a
  // time: each arrives within the server's time for it, so none is dropped before the end.
  conexion_panel flujo(puerto);
  ASSERT_TRUE(flujo.enviar(peticion_get(puerto, "/estado" + ruta.substr(1))));
  ASSERT_NE(flujo.leer_hasta("data: ", 10s).find("data: "), std::string::npos);
  clientes_lentos lentos(puerto, 4, peticion_get(puerto, ruta), 100ms);

  ASSERT_TRUE(term.esperar(texto_terminado)) << term.pantalla();
  ASSERT_TRUE(term.esperar(texto_prompt)) << term.pantalla();
  ASSERT_EQ(lentos.abiertos(), 4);
  term.linea("");
  ASSERT_TRUE(term.esperar(texto_fin)) << term.pantalla();
  auto ultima = std::chrono::steady_clock::now();
  auto estado = term.esperar_fin(10s);
  EXPECT_LT(std::chrono::steady_clock::now() - ultima, 1s);
  ASSERT_TRUE(estado.has_value());
  EXPECT_EQ(*estado, 0);
}

}  // namespace
