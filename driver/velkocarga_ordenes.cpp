// VELKOCARGA's command line and its help. The ports keep intvelko's spelling, -com1
// to -com4, so the long options may start with one dash (getopt_long_only); --help
// and --version answer on standard output, a bad command line on standard error.
#include <getopt.h>

#include <cstdio>

#include "driver/intvelko.h"
#include "driver/velkocarga.h"
#include "driver/version.h"
#include "platform/consola.h"

namespace {

constexpr long max_segundos = 1000000;

enum : int { op_com1 = 256, op_com4 = op_com1 + 3, op_no_arrancar, op_segundos, op_version };

const option largas[] = {
    {"com1", no_argument, nullptr, op_com1},
    {"com2", no_argument, nullptr, op_com1 + 1},
    {"com3", no_argument, nullptr, op_com1 + 2},
    {"com4", no_argument, nullptr, op_com4},
    {"no-arrancar", no_argument, nullptr, op_no_arrancar},
    {"segundos", required_argument, nullptr, op_segundos},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, op_version},
    {nullptr, 0, nullptr, 0},
};

const char* const ayuda =
    "Sintaxis: velkocarga puerto [--no-arrancar] [--segundos N] programa.s19\n\n"
    "Carga un programa del 68HC11 en la tarjeta VELKO: en la RAM interna\n"
    "($0000-$00FF) o en la EEPROM ($B600-$B7FF), según sus direcciones.\n"
    "     -comx            :  puerto de la tarjeta, x entre 1 y 4\n"
    "     --no-arrancar    :  graba la EEPROM sin arrancar el programa\n"
    "     --segundos=N     :  con la tarjeta simulada, la deja N segundos en\n"
    "                         marcha (sin él, hasta que se pulse una tecla)\n"
    "     -h, --help       :  muestra esta ayuda\n"
    "     --version        :  muestra la versión\n\n"
    "Ejemplo:  velkocarga -com1 luces.s19\n";

int uso(int* estado, const char* formato, const char* arg) {
  char texto[512];
  std::snprintf(texto, sizeof texto, formato, arg);
  error_printf("velkocarga: %s. Utilice velkocarga --help para obtener ayuda\n", texto);
  *estado = salida_uso;
  return 0;
}

bool leer_segundos(const char* texto, long* s) {
  if (texto == nullptr || *texto == '\0') return false;
  long v = 0;
  for (const char* c = texto; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    v = v * 10 + (*c - '0');
    if (v > max_segundos) return false;
  }
  *s = v;
  return true;
}

}  // namespace

int analiza_parametros_carga(int argc, char** argv, parametros_carga& p, int* estado) {
  optind = 0;  // a fresh scan, whatever an earlier one left
  opterr = 0;  // the messages are ours, in Spanish
  for (int o; (o = getopt_long_only(argc, argv, ":h", largas, nullptr)) != -1;) {
    // Every option is a whole word here, so the one just taken is argv[optind - 1].
    const char* a = argv[optind - 1];
    if (o >= op_com1 && o <= op_com4) {
      if (p.puerto != 0) return uso(estado, "Puerto repetido: %s", a);
      // The board start-up names the port it found no board on through puertopc.
      p.puerto = puertopc = static_cast<std::int16_t>(o - op_com1 + 1);
    } else if (o == op_no_arrancar) {
      p.arrancar = false;
    } else if (o == op_segundos) {
      if (!leer_segundos(optarg, &p.segundos)) return uso(estado, "%s necesita un número de segundos", "--segundos");
    } else if (o == ':') {
      return uso(estado, "%s necesita un número de segundos", "--segundos");
    } else if (o == 'h') {
      salida_printf("%s", ayuda);
      *estado = salida_ok;
      return 0;
    } else if (o == op_version) {
      imprimir_version("velkocarga");
      *estado = salida_ok;
      return 0;
    } else {
      return uso(estado, "Parámetro desconocido: %s", a);
    }
  }
  if (p.puerto == 0) return uso(estado, "%s", "No se ha especificado puerto");
  if (optind >= argc) return uso(estado, "%s", "No se ha especificado programa");
  if (optind + 1 < argc) return uso(estado, "Sobra el parámetro %s", argv[optind + 1]);
  p.fichero = argv[optind];
  return 1;
}
