#include "driver/serie_puerto.h"

#include <string>

#include "link/serie_interno.h"
#include "platform/consola.h"
#include "platform/entorno.h"
#include "platform/puerto_serie.h"
#include "sim/linea_sim.h"
#include "sim/qmserver_imagen.h"

namespace {

// What COMn opens: INTVELKO_COM<n> (as cmd's habits leave it: `set INTVELKO_COM1=sim `
// is `sim`), or the PC's own port.
std::string ajuste_puerto(int n) {
  std::string variable = "INTVELKO_COM" + std::to_string(n);
  return leer_entorno(variable.c_str()).value_or(puerto_pc(n));
}

// `sim` or `sim:OPTIONS` is the simulated board, anything else a serial device.
bool es_sim(const std::string& ajuste) { return ajuste == "sim" || ajuste.rfind("sim:", 0) == 0; }

// Whether the open port is a simulated board that its options kept from starting.
bool sim_rechazada = false;

// A line that cannot be opened leaves a silent one: the program goes on and board
// start-up finds no board.
std::unique_ptr<linea> crear_linea(int n) {
  std::string ajuste = ajuste_puerto(n);
  std::string error;
  std::string aviso;
  std::unique_ptr<linea> l;
  sim_rechazada = false;
  if (es_sim(ajuste)) {
    l = abrir_linea_sim(ajuste.size() > 3 ? ajuste.substr(4) : std::string(), imagen_servidor.data(), serie(), error,
                        &aviso, true);
    sim_rechazada = l == nullptr;
  } else {
    l = abrir_linea_serie(ajuste, serie(), error);
  }
  if (!l) consola_printf("%s\n\r", error.c_str());
  if (!aviso.empty()) consola_printf("%s\n\r", aviso.c_str());
  return l;
}

}  // namespace

void abrir_puerto_serie(std::int16_t puerto) { abrir_puerto_serie_comprobado(puerto); }

bool abrir_puerto_serie_comprobado(std::int16_t puerto) {
  int n = serie_preparar(puerto);
  std::unique_ptr<linea> l = crear_linea(n);
  bool abierta = l != nullptr;
  serie_instalar(std::move(l));
  return abierta;
}

bool placa_simulada_rechazada() { return sim_rechazada; }

bool puerto_simulado(std::int16_t puerto) {
  return es_sim(ajuste_puerto(puerto >= 1 && puerto <= 4 ? puerto : 1));
}
