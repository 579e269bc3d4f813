#include "driver/velkocarga.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "driver/barra.h"
#include "driver/serie_puerto.h"
#include "link/bootstrp.h"
#include "link/serie.h"
#include "platform/consola.h"
#include "platform/reloj.h"
#include "platform/teclado.h"
#include "s19/s19_herramientas.h"
#include "s19/s19util.h"

namespace {

constexpr unsigned paso_espera_ms = 20;
// Opening the line starts the board's bootstrap (DTR on a device, power on the
// simulated board), whose BREAK, a little shorter than a frame at 7680 baud, may
// arrive as a byte with a framing error: it must come before the loader empties
// the buffer, or it is taken for the first echo.
constexpr unsigned pausa_tras_abrir_ms = 100;

// A module's message; every failure sets one, but a null must never reach printf.
const char* mensaje(const char* m) { return m ? m : "error desconocido"; }

// An image read from a file, released on every path.
struct programa_leido {
  S19 s19{0, 0, nullptr};
  ~programa_leido() { cerrar_s19(s19); }
};

bool leer_programa(const std::string& fichero, std::string& nombre, programa_leido& prog) {
  std::vector<std::string> notas;
  std::string error;
  const bool leido = leer_s19_de_herramienta(fichero, &prog.s19, nombre, notas, error);
  for (const std::string& nota : notas) {
    color(3);
    consola_printf("%s\n\r", nota.c_str());
    color(7);
  }
  if (!leido) error_carga("%s", error.c_str());
  return leido;
}

// How many bytes the program has, and from where to where they lie.
void describir(S19 prog, const char* memoria) {
  std::uint16_t primera = 0, ultima = 0;
  std::uint16_t n = getnregs19(prog);
  leerdir_s19(prog, 1, &primera);
  byte cod[37];
  byte tam = 0;
  if (leerdir_s19(prog, n, &ultima) && leercod_s19(prog, n, cod, &tam)) ultima = static_cast<std::uint16_t>(ultima + tam);
  unsigned bytes = getnbytes19(prog);
  consola_printf("%s: %u bytes", memoria, bytes);
  if (bytes > 0) consola_printf(" entre $%04X y $%04X", primera, static_cast<unsigned>(ultima - 1) & 0xFFFF);
  consola_printf("\n\r");
}

int cargar_en_ram(const parametros_carga& p, S19 prog, int clase, int ov) {
  // The loader refuses what is not for internal RAM, or does not fit, before it
  // touches the line; the port is opened only for a program it will take.
  bool cabe = clase == s_ramint && ov == 0;
  if (cabe) {
    if (!abrir_puerto_carga(p)) return salida_fallo;
    retardo_ms(pausa_tras_abrir_ms);
    describir(prog, "RAM INTERNA");
    color(3);
    consola_printf("CARGANDO PROGRAMA\n\r\n\r");
    barra_empezar(256);
  }
  if (!cargars19_ramint(prog, barra_byte)) {
    if (cabe) {
      consola_printf("\n\r");
      error_carga("%s", mensaje(getloaderror()));
    } else {
      error_carga("%s: %s", p.nombre.c_str(), mensaje(getloaderror()));
    }
    return salida_fallo;
  }
  color(7);
  consola_printf(" OK!!\n\r");
  return programa_en_marcha(p);
}

// Until a key, or `segundos` when given. Without a terminal no key can come, and a
// wait for one ends at once.
void esperar_tecla(long segundos) {
  if (segundos < 0) {
    leer_tecla();
  } else {
    espera_persona quien;
    const tiempo_ns fin = reloj_ahora() + static_cast<tiempo_ns>(segundos) * 1'000'000'000;
    // The board's own allotted time (its segundos=) ends the wait as well.
    for (tiempo_ns ahora = reloj_ahora(); ahora < fin && !reloj_agotado(); ahora = reloj_ahora()) {
      if (tecla_esperando()) {
        leer_tecla();
        break;
      }
      // The last step only as long as what is left: the board stops at its second.
      auto queda_ms = static_cast<unsigned>((fin - ahora + 999'999) / 1'000'000);
      retardo_ms(std::min(paso_espera_ms, queda_ms));
    }
  }
}

}  // namespace

void error_carga(const char* formato, ...) {
  color(12);
  consola_printf("Error: ");
  va_list args;
  va_start(args, formato);
  char texto[1024];
  std::vsnprintf(texto, sizeof texto, formato, args);
  va_end(args);
  consola_printf("%s\n\r", texto);
  color(7);
}

bool abrir_puerto_carga(const parametros_carga& p) {
  // A port that cannot be opened has printed its reason; a silent line would only
  // add a second failure to it.
  if (!abrir_puerto_serie_comprobado(p.puerto)) return false;
  baudios(9600);
  consola_printf("PUERTO: COM%u\n\r", static_cast<unsigned>(p.puerto));
  return true;
}

int programa_en_marcha(const parametros_carga& p) {
  color(10);
  consola_printf("PROGRAMA EN MARCHA\n\r");
  color(7);
  if (puerto_simulado(p.puerto)) {
    if (p.segundos >= 0)
      consola_printf("La tarjeta simulada sigue en marcha %ld s (una tecla la detiene antes)\n\r", p.segundos);
    else
      consola_printf("La tarjeta simulada sigue en marcha hasta que se pulse una tecla\n\r");
    esperar_tecla(p.segundos);
    consola_printf("Tarjeta simulada detenida\n\r");
  }
  cerrar_puerto_serie();
  return salida_ok;
}

int velkocarga(int argc, char** argv) {
  parametros_carga p;
  int estado = salida_ok;
  if (!analiza_parametros_carga(argc, argv, p, &estado)) return estado;
  programa_leido prog;
  if (!leer_programa(p.fichero, p.nombre, prog)) return salida_fallo;
  int ov = 0;
  int clase = situacion_progs19(prog.s19, &ov);
  int r = clase == s_eeprom ? cargar_en_eeprom(p, prog.s19, ov) : cargar_en_ram(p, prog.s19, clase, ov);
  cerrar_puerto_serie();
  return r;
}
