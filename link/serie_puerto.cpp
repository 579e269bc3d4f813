// Opening a port: the environment variable INTVELKO_COM<n> says what COMn is.
#include <cstdlib>
#include <string>

#include "link/qmserver_imagen.h"
#include "link/serie.h"
#include "link/serie_interno.h"
#include "platform/consola.h"
#include "platform/linea_termios.h"
#include "sim/linea_sim.h"

namespace {

// `sim` or `sim:OPTIONS` is the simulated board, anything else a device path.
// A line that cannot be opened leaves a silent one: the program goes on and board
// start-up finds no board.
std::unique_ptr<linea> crear_linea(int n) {
  std::string variable = "INTVELKO_COM" + std::to_string(n);
  const char* valor = std::getenv(variable.c_str());
  std::string ajuste = valor ? valor : "/dev/ttyS" + std::to_string(n - 1);
  std::string error;
  std::unique_ptr<linea> l;
  if (ajuste == "sim" || ajuste.rfind("sim:", 0) == 0)
    l = abrir_linea_sim(ajuste.size() > 3 ? ajuste.substr(4) : std::string(), imagen_servidor.data(), serie(), error);
  else
    l = abrir_linea_termios(ajuste, serie(), error);
  if (!l) consola_printf("%s\n\r", error.c_str());
  return l;
}

}  // namespace

void abrir_puerto_serie(std::int16_t puerto) {
  int n = serie_preparar(puerto);
  serie_instalar(crear_linea(n));
}
