#include "driver/intvelko.h"

#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "driver/arranque.h"
#include "driver/serie_puerto.h"
#include "driver/sesion.h"
#include "driver/version.h"
#include "interp/int.h"
#include "lang/sem.h"
#include "lang/sin.h"
#include "link/serie.h"
#include "platform/consola.h"
#include "platform/teclado.h"
#include "platform/ruta.h"

char nomfich[largo_nomfich] = "";
std::int16_t puertopc = 2;

namespace {

constexpr std::size_t largo_fichero_argumento = 12;

const char* const puertos[] = {"-com1", "-com2", "-com3", "-com4"};

const char* const ayuda[] = {
    "Sintaxis: intvelko puerto [programa]\n\n\r",
    "El parámetro puerto especifica el puerto donde se encuentra\n\r",
    "la tarjeta VELKO.Este parametro es de la forma:\n\r",
    "     -comx  :  siendo x un número entre 1,2,3 ó 4. Utilizar el\n\r",
    "               puerto x. (com1, com2, com3 ó com4)\n\r",
    "\n\n\r",
    "Ejemplo:  intvelko -com2 prueba.vlk\n\n\r",
    "En este ejemplo el puerto empleado es el com2 y el programa\n\r",
    "que se ejecuta es prueba.vlk \n\n\r",
};

void sin_puerto() { consola_printf("No se ha especificado puerto. Utilice intvelko -h para obtener ayuda\n\r"); }

}  // namespace

void presenta() {
  consola_printf("\r\n\n");
  color(12);
  consola_printf("INTVELKO ");
  color(11);
  consola_printf("Versión %s ", version_paquete);
  color(10);
  consola_printf("(c) 2026 los autores de intvelko, software libre\n\r");
  color(9);
  consola_printf("Intérprete para la tarjeta VELKO\r\n\n");
}

void display_help() {
  for (const char* texto : ayuda) consola_printf("%s", texto);
}

int es_puerto(const char* arg) {
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(arg, puertos[i]) == 0) {
      puertopc = static_cast<std::int16_t>(i + 1);
      return 1;
    }
  }
  return 0;
}

int analiza_parametros(int na, char** arg) {
  if (na >= 2 && std::strcmp(arg[1], "-h") == 0) {
    display_help();
    return 0;
  }
  if (na > 3) {
    consola_printf("Demasiados parametros. Utilice intvelko -h para obtener ayuda\n\r");
    return 0;
  }
  nomfich[0] = '\0';
  if (na < 2) {
    sin_puerto();
    return 0;
  }
  if (!es_puerto(arg[1])) {
    sin_puerto();
    return 0;
  }
  if (na == 2) return 1;
  if (std::strlen(arg[2]) > largo_fichero_argumento) {
    consola_printf("%s : fichero incorrecto\n\r", arg[2]);
    return 0;
  }
  std::strcpy(nomfich, arg[2]);
  return 1;
}

int inicializacion(int argc, char** argv) {
  presenta();
  color(7);
  if (!analiza_parametros(argc, argv)) return 0;
  serie_fijar_ganchos(accion_rxcar, accion_break);
  abrir_puerto_serie(puertopc);
  baudios(9600);
  consola_printf("PUERTO: COM%u\n\n\r", static_cast<unsigned>(puertopc));
  return 1;
}

namespace {

// The line typed at the prompt, or a run that the session's other view asked for
// meanwhile: that one is written after the prompt as if it had been typed.
void leer_respuesta(char* prog) {
  if (!sesion_activa()) {
    leer_linea(prog, largo_nomfich);
    return;
  }
  sesion_fase(fase_sesion::prompt);
  for (;;) {
    bool despertada = false;
    leer_linea(prog, largo_nomfich, &despertada);
    if (!despertada) {
      consola_eco(prog);  // the terminal echoed it, the session's copy did not see it
      consola_eco("\n");
      break;
    }
    std::string pedido;
    if (sesion_tomar_pedido(pedido) && pedido.size() < largo_nomfich) {
      pedido.copy(prog, pedido.size());
      prog[pedido.size()] = '\0';
      consola_printf("%s\n\r", prog);
      break;
    }
  }
  if (prog[0] != '\0') sesion_fase(fase_sesion::ejecutando);
}

}  // namespace

int pedir_programa(char* prog) {
  // Keys typed before the prompt shows are dropped; those typed after it are the answer.
  teclado_preparar_linea();
  consola_printf("\n\rPrograma a ejecutar? (ENTER para finalizar): ");
  leer_respuesta(prog);
  return prog[0] != '\0' ? 1 : 0;
}

namespace {

// The front end keeps its state in the module: one analysis at a time, the runs' and the page's.
std::mutex frente;

}  // namespace

bool comprobar_programa(const std::string& texto, unsigned& linea, std::string& mensaje) {
  fichero_texto_ptr fd(ft_abrir_memoria(texto));
  if (!fd) {
    linea = 0;
    mensaje = "Error!: No se puede cargar el programa";
    return false;
  }
  std::lock_guard lk(frente);
  int error = 0;
  sentencias* ast = crear_ast(fd.get(), &error);
  const char* texto_error = nullptr;
  if (error) {
    linea = get_linea_error();
    texto_error = getsin_error();
  } else {
    verificar_ast(ast, &error);
    if (error) {
      linea = get_sem_linea_error();
      texto_error = getsem_error();
    }
    liberar_ast(ast);
  }
  if (!error) {
    linea = 0;
    mensaje = "OK!";
    return true;
  }
  char m[300];
  std::snprintf(m, sizeof m, "Error en linea %u!! %s", linea, texto_error);
  mensaje = m;
  return false;
}

sentencias* analisis(fichero_texto* fd, int* error) {
  std::lock_guard lk(frente);
  sentencias* ast = crear_ast(fd, error);
  if (*error) {
    consola_printf("\n\rError en linea %u!! %s\n\r", get_linea_error(), getsin_error());
    return nullptr;
  }
  verificar_ast(ast, error);
  if (*error) {
    consola_printf("\n\rError en linea %u!! %s\n\r", get_sem_linea_error(), getsem_error());
    liberar_ast(ast);  // the checker hands back no tree
    return nullptr;
  }
  consola_printf("OK!\n\r");
  return ast;
}

int interpretar(const char* prog) {
  sesion_programa(prog);
  sesion_fase(fase_sesion::ejecutando);
  if (!inicializar_velko()) return 0;
  color(15);
  consola_printf("LEYENDO PROGRAMA: ");
  color(7);
  consola_printf("%s\n\r", prog);
  // A folder opens for reading on some systems, but it is no program to load.
  std::error_code ec;
  fichero_texto_ptr fd(std::filesystem::is_directory(ruta_utf8(prog), ec) ? nullptr : ft_abrir(prog));
  if (!fd) {
    consola_printf("Error!: No se puede cargar el programa\n\r");
    return 0;
  }
  color(15);
  consola_printf("ANALIZANDO PROGRAMA........");
  color(7);
  int error = 0;
  sentencias* ast = analisis(fd.get(), &error);
  fd.reset();
  if (error) return 0;
  color(15);
  consola_printf("EJECUTANDO PROGRAMA........\n\n\r");
  color(7);
  int resultado = interpreta_ast(ast);
  if (!resultado) {
    color(7);
    consola_printf(" \n\r");
    consola_printf("Linea %u: %s\n\r", get_int_linea_error(), getint_error());
  } else {
    color(7);
    consola_printf("\n\rPrograma terminado\n\n\r");
  }
  liberar_ast(ast);
  color(7);
  return 1;
}

void salir() {
  sesion_fase(fase_sesion::fin);
  consola_printf("\n\rFin del programa\n\n\r");
  cerrar_puerto_serie();
  std::exit(0);
}

void accion_rxcar() {}
void accion_break() {}
