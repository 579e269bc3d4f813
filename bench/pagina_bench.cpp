// The page's check of a program as it is typed: POST /comprobar of a program of
// 64 KB, the largest the page sends, through the server as the browser reaches it
// (the request, intvelko's front end, the answer).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <string>

#include "apoyo/temporal.h"
#include "pagina/panel.h"

namespace {

// A program of at most `bytes` bytes, every statement form, as JSON text.
std::string programa_json(std::size_t bytes) {
  const std::string parte =
      "NOTA pasada de prueba por las ocho salidas\\r\\n"
      "REPITE(10) {\\r\\n"
      "  SALIDA(1,ON); SALIDA(2,OFF);\\r\\n"
      "  SI ENTRADA(3,ON) {\\r\\n"
      "    MOTOR(1,DERECHA);\\r\\n"
      "    ESPERA(5);\\r\\n"
      "    REPITE(2) MOTOR(2,IZQUIERDA);\\r\\n"
      "  }\\r\\n"
      "  SI ENTRADA(8,OFF) MOTOR(4,OFF);\\r\\n"
      "  ESPERA(100);\\r\\n"
      "}\\r\\n";
  // Each line end is written as four characters for its two bytes.
  const std::size_t programa = parte.size() - 2 * 11;
  std::string texto;
  for (std::size_t n = 1; n * programa <= bytes; ++n) texto += parte;
  return "{\"texto\":\"" + texto + "\"}";
}

void comprobar_64k(benchmark::State& estado) {
  carpeta_temporal carpeta;
  tablon_panel tablon;
  tablon_publicar(tablon, estado_panel{});
  std::string direccion, error;
  opciones_panel o;
  o.sesion = true;
  o.trabajo = carpeta.ruta();
  panel_abierto p = panel_abrir(0, tablon, [](const suceso&) {}, direccion, error, o);
  if (!p) {
    estado.SkipWithError(error.c_str());
    return;
  }
  std::string base = direccion.substr(0, direccion.find("/?t=")), token = direccion.substr(direccion.find("/?t=") + 4);
  httplib::Client c("127.0.0.1", std::stoi(base.substr(base.rfind(':') + 1)));
  const std::string cuerpo = programa_json(64 * 1024);
  for (auto _ : estado) {
    auto r = c.Post(("/comprobar?t=" + token).c_str(), {{"Origin", base}}, cuerpo, "application/json");
    if (!r || r->status != 200 || r->body.find("\"ok\":true") == std::string::npos) {
      estado.SkipWithError("the check did not answer that the program is right");
      break;
    }
  }
  estado.counters["bytes"] = static_cast<double>(cuerpo.size());
}

BENCHMARK(comprobar_64k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
