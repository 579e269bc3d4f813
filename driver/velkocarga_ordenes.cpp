// VELKOCARGA's command line and its help.
#include <cstring>

#include "driver/intvelko.h"
#include "driver/velkocarga.h"
#include "platform/consola.h"

namespace {

constexpr long max_segundos = 1000000;

const char* const ayuda[] = {
    "Sintaxis: velkocarga puerto [--no-arrancar] [--segundos N] programa.s19\n\n\r",
    "Carga un programa del 68HC11 en la tarjeta VELKO: en la RAM interna\n\r",
    "($0000-$00FF) o en la EEPROM ($B600-$B7FF), según sus direcciones.\n\r",
    "     -comx          :  puerto de la tarjeta, x entre 1 y 4\n\r",
    "     --no-arrancar  :  graba la EEPROM sin arrancar el programa\n\r",
    "     --segundos N   :  con la tarjeta simulada, la deja N segundos en\n\r",
    "                       marcha (sin él, hasta que se pulse una tecla)\n\n\r",
    "Ejemplo:  velkocarga -com1 luces.s19\n\n\r",
};

int uso(int* estado, const char* formato, const char* arg) {
  consola_printf(formato, arg);
  consola_printf(". Utilice velkocarga -h para obtener ayuda\n\r");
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
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "-h") == 0) {
      for (const char* texto : ayuda) consola_printf("%s", texto);
      *estado = salida_ok;
      return 0;
    }
  }
  bool hay_fichero = false;
  for (int k = 1; k < argc; ++k) {
    const char* a = argv[k];
    if (std::strcmp(a, "--no-arrancar") == 0) {
      p.arrancar = false;
    } else if (std::strcmp(a, "--segundos") == 0) {
      if (!leer_segundos(k + 1 < argc ? argv[k + 1] : nullptr, &p.segundos))
        return uso(estado, "%s necesita un número de segundos", a);
      ++k;
    } else if (a[0] == '-' && a[1] != '\0') {
      if (!es_puerto(a)) return uso(estado, "Parámetro desconocido: %s", a);
      if (p.puerto != 0) return uso(estado, "Puerto repetido: %s", a);
      p.puerto = puertopc;
    } else {
      if (hay_fichero) return uso(estado, "Sobra el parámetro %s", a);
      p.fichero = a;
      hay_fichero = true;
    }
  }
  if (p.puerto == 0) return uso(estado, "%s", "No se ha especificado puerto");
  if (!hay_fichero) return uso(estado, "%s", "No se ha especificado programa");
  return 1;
}
