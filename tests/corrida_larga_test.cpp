// A run that never ends by itself, left going for a minute and a half on the
// simulated board: memory stays flat and every SALIDA on the screen reached the
// board as the port byte it should be.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/fallos_apoyo.h"
#include "tests/velko_prueba.h"

namespace {

constexpr auto duracion = 90s;
constexpr auto primera_muestra = 15s;
// Generous: allocator caches and the screen's own buffers settle well below this.
constexpr long crecimiento_maximo_kib = 2048;

class corrida_larga : public prueba_velko {};

TEST_F(corrida_larga, MemoriaPlanaYUnaEscrituraPorCadaSalida) {
  // In a sanitizer build the quarantine keeps every freed block for a while and the
  // resident set grows with each allocation; what is measured here is what the
  // program itself keeps. Other builds ignore the variable.
  const char* previas = std::getenv("ASAN_OPTIONS");
  std::string asan = previas ? std::string(previas) + ":" : std::string();
  setenv("ASAN_OPTIONS", (asan + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(), 1);
  arrancar("REPITE(0) {\nSALIDA(1,ON);\nSALIDA(5,ON);\nSALIDA(1,OFF);\nSALIDA(5,OFF);\n}\n", "cargada",
           {"-com1", "prog.vlk"}, true);
  ASSERT_TRUE(term.esperar("Linea 5: SALIDA(5,OFF);\n\r")) << term.pantalla();
  auto inicio = std::chrono::steady_clock::now();

  term.leer_durante(primera_muestra);
  auto al_principio = memoria_residente_kib(term.pid());
  ASSERT_TRUE(al_principio.has_value());
  term.leer_durante(duracion - primera_muestra);
  auto al_final = memoria_residente_kib(term.pid());
  ASSERT_TRUE(al_final.has_value());
  ASSERT_FALSE(term.esperar_fin(0ms).has_value()) << "the run ended by itself\n" << term.pantalla();
  // Under the thread sanitizer the program's resident set also holds the sanitizer's
  // own record of every access and lock, which grows as the program runs.
  if (bajo_tsan)
    std::printf("Memory not checked under the thread sanitizer, whose own records grow with the run\n");
  else
    EXPECT_LT(*al_final - *al_principio, crecimiento_maximo_kib)
        << "VmRSS " << *al_principio << " KiB after " << primera_muestra.count() << " s, " << *al_final << " KiB after "
        << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - inicio).count() << " s";

  term.escribir(" ");
  ASSERT_TRUE(term.esperar(": Programa interrumpido por usuario\n\r")) << "no stop after the space";
  ASSERT_TRUE(terminar());

  // Each trace line on the screen is one write, in order, of the byte that line asks for.
  const std::string corrida = salida_de_la_corrida();
  const std::size_t trazas = veces(corrida, "SALIDA(");
  const std::vector<escritura> patron = {{0x1008, 0x10}, {0x1000, 0x10}, {0x1008, 0x00}, {0x1000, 0x00}};
  std::vector<escritura> w = escrituras_del_programa();
  // More than a thousand SALIDA lines (250 passes of the loop's four) at the least,
  // even on a slow machine under the sanitizers.
  EXPECT_GT(trazas, 1000u);
  EXPECT_EQ(w.size(), trazas);
  std::size_t distintas = 0;
  for (std::size_t k = 0; k < w.size(); ++k) {
    if (w[k] != patron[k % patron.size()] && distintas++ < 5) ADD_FAILURE() << "write " << k << ": " << w[k];
  }
  EXPECT_EQ(distintas, 0u);
}

}  // namespace
