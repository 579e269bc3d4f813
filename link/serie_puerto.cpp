// Opening a port: the environment variable INTVELKO_COM<n> says what COMn is.
#include <cstdlib>
#include <string>

#include "link/serie.h"
#include "link/serie_interno.h"
#include "platform/consola.h"
#include "platform/linea_termios.h"

namespace {

// A device that cannot be opened leaves a silent line: the program goes on and
// board start-up finds no board.
std::unique_ptr<linea> crear_linea(int n) {
  std::string variable = "INTVELKO_COM" + std::to_string(n);
  const char* valor = std::getenv(variable.c_str());
  std::string ruta = valor ? valor : "/dev/ttyS" + std::to_string(n - 1);
  std::string error;
  auto l = abrir_linea_termios(ruta, serie(), error);
  if (!l) consola_printf("%s\n\r", error.c_str());
  return l;
}

}  // namespace

void abrir_puerto_serie(std::int16_t puerto) {
  int n = serie_preparar(puerto);
  serie_instalar(crear_linea(n));
}
