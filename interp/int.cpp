#include "interp/int.h"

#include <array>

#include "interp/int_errores.h"
#include "interp/mapa_io.h"
#include "interp/observador.h"
#include "lang/lex.h"
#include "link/qmclient.h"
#include "platform/consola.h"
#include "platform/reloj.h"
#include "platform/teclado.h"

namespace {

constexpr std::array<const char*, 2> texto_salida = {"OFF", "ON"};
constexpr std::array<const char*, 3> texto_motor = {"OFF", "DERECHA", "IZQUIERDA"};

// How long a REPITE(0) with an empty body rests between its passes, so that an
// endless loop with nothing to do waits for the user's space without using the CPU.
constexpr unsigned pausa_pasada_vacia_ms = 10;

std::int16_t ninterror = 0;
num_linea intlinea = 1;
observador_int* observador = nullptr;
bool entradas_leidas = false;

void avisar_puertos() {
  if (observador) observador->puertos(puerto, entradas_leidas);
}

// An order of the watcher, else none.
int orden_observador() { return observador ? observador->orden() : sin_tecla; }

// The line a statement starts at, as the trace names it.
num_linea linea_de(const sentencias& n) {
  switch (n.ts) {
    case s_repite: return n.s ? static_cast<srep*>(n.s)->nlinea : 0;
    case s_if: {
      auto* c = static_cast<sif*>(n.s);
      return c && c->condicion ? c->condicion->nlinea : 0;
    }
    case s_espera: return n.s ? static_cast<sesp*>(n.s)->nlinea : 0;
    case s_motor: return n.s ? static_cast<smotor*>(n.s)->nlinea : 0;
    case s_salida: return n.s ? static_cast<ssal*>(n.s)->nlinea : 0;
    default: return 0;
  }
}

int detener(codigo_int error) {
  ninterror = error;
  return 0;
}

// A key that ends a wait: space, or no key at all when nobody can answer. The
// watcher's orders end it too; its pause, while paused, does not.
int tecla_para_continuar() {
  if (observador) observador->en_espera(true);
  int c;
  for (;;) {
    c = leer_tecla();
    if (c != tecla_despierta) break;
    c = orden_observador();
    if (c != sin_tecla && c != 'P') break;
  }
  if (observador) observador->en_espera(false);
  if (c == ' ' || c == sin_tecla) return detener(e_parada_usuario);
  return 1;
}

struct paso_inicial {
  byte valor;
  std::uint16_t dir;
};

// Outputs off, SPI off, port D all outputs, port A bit 7 an output, motors off.
constexpr std::array<paso_inicial, 7> inicializacion = {{
    {0x00, 0x1008},  // PORTD
    {0x00, 0x1028},  // SPCR
    {0xFF, 0x1009},  // DDRD
    {0x80, 0x1026},  // PACTL
    {0x00, 0x1000},  // PORTA
    {0x00, 0x1004},  // PORTB
    {0x00, 0x1008},  // PORTD
}};

void traza_linea(num_linea nlinea) {
  color(14);
  consola_printf("Linea %u: ", nlinea);
}

}  // namespace

void reset_int() {
  ninterror = 0;
  intlinea = 1;
  entradas_leidas = false;
  reiniciar_puertos();
}

void int_observar(observador_int* o) { observador = o; }

int interpreta_ast(sentencias* ls) {
  reset_int();
  check_conexion();
  if (!hay_conexion()) return detener(e_placa_perdida);
  for (const paso_inicial& p : inicializacion) store(p.valor, p.dir);
  avisar_puertos();
  if (ls == nullptr) return 1;
  int r = interpreta_sentencias(ls);
  if (observador) observador->sentencia(0);
  return r;
}

const char* getint_error() { return mensaje_int(ninterror); }

std::int16_t get_num_int_error() { return ninterror; }

num_linea get_int_linea_error() { return intlinea; }

int interpreta_sentencias(sentencias* ls) {
  // The list is walked, not recursed: only bodies add depth, and the parser bounds that.
  for (sentencias* nodo = ls; nodo != nullptr; nodo = nodo->ss) {
    if (observador) observador->sentencia(linea_de(*nodo));
    if (!check_kbd()) return 0;
    if (!check_conexion()) return detener(e_placa_perdida);
    int sigue = 1;
    switch (nodo->ts) {
      case s_repite:
        sigue = interpreta_repite(static_cast<srep*>(nodo->s));
        break;
      case s_if:
        sigue = interpreta_if(static_cast<sif*>(nodo->s));
        break;
      case s_espera:
        sigue = interpreta_espera(static_cast<sesp*>(nodo->s));
        break;
      case s_motor:
        sigue = interpreta_motor(static_cast<smotor*>(nodo->s));
        break;
      case s_salida:
        sigue = interpreta_salida(static_cast<ssal*>(nodo->s));
        break;
      default:
        break;
    }
    if (!sigue) return 0;
  }
  return 1;
}

// REPITE ( numero ) cuerpo
int interpreta_repite(srep* rep) {
  if (rep == nullptr) return detener(e_puntero_nulo);
  intlinea = rep->nlinea;
  // Counted from the start on every execution, so that a REPITE nested in another
  // runs its body the full count each time the outer body reaches it.
  rep->quedan = rep->repeticion == 0 ? std::int16_t{1} : rep->repeticion;
  while (rep->quedan > 0) {
    if (rep->repeticion != 0) --rep->quedan;
    if (rep->ss == nullptr && rep->repeticion == 0) {
      // No statement to poll before: poll here, and rest, or nothing could stop it.
      if (!check_kbd()) return 0;
      retardo_ms(pausa_pasada_vacia_ms);
      continue;
    }
    if (!interpreta_sentencias(rep->ss)) return 0;
  }
  return 1;
}

// SI ENTRADA ( numero , ON|OFF ) cuerpo
int interpreta_if(sif* condicional) {
  if (condicional == nullptr || condicional->condicion == nullptr) return detener(e_puntero_nulo);
  const cent& c = *condicional->condicion;
  intlinea = c.nlinea;
  if (c.nent < 1 || c.nent > static_cast<std::int16_t>(bit_entrada.size())) return 1;
  const tipo_bit_io& b = bit_entrada[static_cast<std::size_t>(c.nent - 1)];
  // A read that got no answer tells nothing of the input: deciding on it could drive
  // an output on a failure, so the run stops as for a lost board.
  if (!load(&puerto[b.npuerto], dir_puerto(b.npuerto))) return detener(e_placa_perdida);
  entradas_leidas = true;
  avisar_puertos();
  byte valor = static_cast<byte>(puerto[b.npuerto] & static_cast<byte>(b.mascara));
  // The inputs are active low: ON is a 0 bit.
  if (valor == 0 && c.estado == i_on) return interpreta_sentencias(condicional->ss);
  if (valor > 0 && c.estado == i_off) return interpreta_sentencias(condicional->ss);
  return 1;
}

// ESPERA ( numero ) ;
int interpreta_espera(sesp* esp) {
  if (esp == nullptr) return detener(e_puntero_nulo);
  intlinea = esp->nlinea;
  if (esp->seg == 0) {
    salida_printf("Linea %u: PULSE UNA TECLA PARA CONTINUAR. ESPACIO PARA ABORTAR\n", intlinea);
    return tecla_para_continuar();
  }
  traza_linea(intlinea);
  color(10);
  consola_printf("ESPERA(%u);\n\r", static_cast<unsigned>(esp->seg));
  color(7);
  for (std::int16_t i = 0; i < esp->seg; ++i) {
    if (!check_kbd()) return 0;
    retardo_ms(100);
  }
  return 1;
}

// SALIDA ( numero , ON|OFF ) ;
int interpreta_salida(ssal* sal) {
  if (sal == nullptr) return detener(e_puntero_nulo);
  std::int16_t codigo = sal->estado == i_on ? 1 : 0;
  salida(sal->nsal, codigo);
  avisar_puertos();
  traza_linea(sal->nlinea);
  color(9);
  consola_printf("SALIDA(%u,%s);\n\r", static_cast<unsigned>(sal->nsal), texto_salida[static_cast<std::size_t>(codigo)]);
  color(7);
  intlinea = sal->nlinea;
  return 1;
}

// MOTOR ( numero , OFF|DERECHA|IZQUIERDA ) ;
int interpreta_motor(smotor* mot) {
  if (mot == nullptr) return detener(e_puntero_nulo);
  std::int16_t codigo = 0;
  if (mot->estado == m_derecha)
    codigo = 1;
  else if (mot->estado == m_izquierda)
    codigo = 2;
  motor(mot->nmotor, codigo);
  avisar_puertos();
  traza_linea(mot->nlinea);
  color(11);
  // This trace has no semicolon.
  consola_printf("MOTOR(%u,%s)\n\r", static_cast<unsigned>(mot->nmotor), texto_motor[static_cast<std::size_t>(codigo)]);
  color(7);
  intlinea = mot->nlinea;
  return 1;
}

int check_kbd() {
  if (reloj_agotado()) return detener(e_tiempo_agotado);
  int c = orden_observador();
  if (c == sin_tecla) {
    if (!tecla_esperando()) return 1;
    c = leer_tecla();
    // The terminal went away, or a wake came: there was no key after all.
    if (c == sin_tecla || c == tecla_despierta) return 1;
  }
  c = upper(c);
  if (c == ' ') return detener(e_parada_usuario);
  if (c == 'P') {
    salida_printf("PROGRAMA PARADO. Pulse una tecla para continuar\n");
    return tecla_para_continuar();
  }
  return 1;
}
