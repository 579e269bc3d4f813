// Parsing and checking a generated program of 1 MB and of 2 MB, through the
// text-mode file reader as the program does it.
#include <benchmark/benchmark.h>

#include <string>

#include "lang/fuente_prueba.h"
#include "lang/sem.h"
#include "lang/sin.h"

namespace {

// A program of about `bytes` bytes that uses every statement form, blocks nested
// a few deep, comments and CR LF line ends.
std::string programa(std::size_t bytes) {
  const std::string parte =
      "NOTA pasada de prueba por las ocho salidas\r\n"
      "REPITE(10) {\r\n"
      "  SALIDA(1,ON); SALIDA(2,OFF);\r\n"
      "  SI ENTRADA(3,ON) {\r\n"
      "    MOTOR(1,DERECHA);\r\n"
      "    ESPERA(5);\r\n"
      "    REPITE(2) MOTOR(2,IZQUIERDA);\r\n"
      "  }\r\n"
      "  SI ENTRADA(8,OFF) MOTOR(4,OFF);\r\n"
      "  ESPERA(100);\r\n"
      "}\r\n"
      "salida(8,off); espera(0999);\r\n";
  std::string texto;
  texto.reserve(bytes + parte.size());
  while (texto.size() < bytes) texto += parte;
  return texto;
}

void analizar_y_verificar(benchmark::State& estado) {
  const std::string texto = programa(static_cast<std::size_t>(estado.range(0)) << 20);
  fichero_temporal fuente(texto);
  for (auto _ : estado) {
    fichero_texto_ptr fd(ft_abrir(fuente.ruta.c_str()));
    int error = 0;
    arbol_ptr arbol(crear_ast(fd.get(), &error));
    if (error) {
      estado.SkipWithError("the generated program does not parse");
      break;
    }
    verificar_ast(arbol.get(), &error);
    if (error) {
      estado.SkipWithError("the generated program does not pass the check");
      break;
    }
    benchmark::DoNotOptimize(arbol.get());
  }
  estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations()) * static_cast<std::int64_t>(texto.size()));
}

BENCHMARK(analizar_y_verificar)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
