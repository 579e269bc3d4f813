#include "lang/sin.h"

#include <array>

#include "lang/lex.h"
#include "lang/reserva.h"
#include "lang/sin_errores.h"

namespace {

tipo_token sig_token = {t_fin_fichero, 0};
num_linea nlinea = 1;
std::int16_t nsinerror = 0;
int profundidad = 0;  // bodies of SI and REPITE open around the current statement

// The first error found is the one reported; callers only pass it up.
int fallar(int* error, codigo_sin n) {
  *error = 1;
  if (nsinerror == 0) nsinerror = n;
  return 0;
}

int obtener_token(tipo_token* t, fichero_texto* fd) {
  *t = sig_token;
  if (!leer_token(&sig_token, fd)) {
    nsinerror = e_lexico;
    return 0;
  }
  return 1;
}

int consumir(fichero_texto* fd, int* error) {
  tipo_token t;
  if (!obtener_token(&t, fd)) return fallar(error, e_lexico);
  return 1;
}

int es_sentencia(const tipo_token* t) {
  switch (t->tipo) {
    case t_repite:
    case t_if:
    case t_espera:
    case t_motor:
    case t_salida: return 1;
    default: return 0;
  }
}

tsentencia obtener_sentencia(const tipo_token* t) {
  switch (t->tipo) {
    case t_repite: return s_repite;
    case t_if: return s_if;
    case t_espera: return s_espera;
    case t_salida: return s_salida;
    case t_motor: return s_motor;
    default: return s_nula;
  }
}

int token_esperado(fichero_texto* fd, ttoken tes, tipo_token* t, codigo_sin nerror, int* error) {
  if (sig_token.tipo != tes) return fallar(error, nerror);
  if (!obtener_token(t, fd)) return fallar(error, e_lexico);
  return 1;
}

// Line ends are counted here and nowhere else.
int eliminar_lf(fichero_texto* fd, int* error) {
  *error = 0;
  while (sig_token.tipo == t_fin_linea) {
    if (!consumir(fd, error)) return 0;
    ++nlinea;
  }
  return 1;
}

// A NOTA comment: every token up to the line end is accepted.
int eliminar_linea(fichero_texto* fd, int* error) {
  *error = 0;
  while (sig_token.tipo != t_fin_linea && sig_token.tipo != t_fin_fichero)
    if (!consumir(fd, error)) return 0;
  return 1;
}

// What may stand between statements: comments, line ends, the end of the file.
int filtrar_tokens_sentencia(fichero_texto* fd, int* error) {
  *error = 0;
  while (!es_sentencia(&sig_token) && sig_token.tipo != t_cierra_block) {
    switch (sig_token.tipo) {
      case t_nota:
        if (!eliminar_linea(fd, error)) return 0;
        break;
      case t_fin_linea:
        if (!eliminar_lf(fd, error)) return 0;
        break;
      case t_fin_fichero: return 1;
      default: return fallar(error, e_instruccion);
    }
  }
  return 1;
}

void* crear_sentencia(fichero_texto* fd, tsentencia* ts, int* error);
sentencias* crear_lista_sentencias(fichero_texto* fd, int* error);

// A state word on the look-ahead: its index in `palabras`, or -1.
template <std::size_t n>
int estado_esperado(fichero_texto* fd, const std::array<ttoken, n>& palabras, codigo_sin nerror, int* error) {
  for (std::size_t i = 0; i < n; ++i)
    if (sig_token.tipo == palabras[i]) return consumir(fd, error) ? static_cast<int>(i) : -1;
  fallar(error, nerror);
  return -1;
}

template <typename T>
T* reservar_registro(int* error) {
  T* r = reservar<T>();
  if (!r) fallar(error, e_memoria);
  return r;
}

// ESPERA ( numero ) ;
sesp* crear_sespera(fichero_texto* fd, int* error) {
  *error = 0;
  tipo_token t, numero;
  if (!token_esperado(fd, t_abre_par, &t, e_espera_abre_par, error) ||
      !token_esperado(fd, t_numero, &numero, e_espera_argumento, error) ||
      !token_esperado(fd, t_cierra_par, &t, e_espera_cierra_par, error) ||
      !token_esperado(fd, t_puntycoma, &t, e_espera_puntycoma, error))
    return nullptr;
  auto* r = reservar_registro<sesp>(error);
  if (!r) return nullptr;
  r->seg = static_cast<std::int16_t>(numero.valor);
  r->nlinea = nlinea;
  return r;
}

// SALIDA ( numero , ON|OFF ) ;
ssal* crear_ssalida(fichero_texto* fd, int* error) {
  *error = 0;
  tipo_token t, numero;
  if (!token_esperado(fd, t_abre_par, &t, e_salida_abre_par, error) ||
      !token_esperado(fd, t_numero, &numero, e_salida_argumento, error) ||
      !token_esperado(fd, t_coma, &t, e_salida_coma, error))
    return nullptr;
  int estado = estado_esperado(fd, std::array{t_on, t_off}, e_salida_argumento, error);
  if (estado < 0 || !token_esperado(fd, t_cierra_par, &t, e_salida_cierra_par, error) ||
      !token_esperado(fd, t_puntycoma, &t, e_salida_puntycoma, error))
    return nullptr;
  auto* r = reservar_registro<ssal>(error);
  if (!r) return nullptr;
  r->nsal = static_cast<std::int16_t>(numero.valor);
  r->nlinea = nlinea;
  r->estado = estado == 0 ? i_on : i_off;
  return r;
}

// MOTOR ( numero , OFF|DERECHA|IZQUIERDA ) ;
smotor* crear_smotor(fichero_texto* fd, int* error) {
  *error = 0;
  tipo_token t, numero;
  if (!token_esperado(fd, t_abre_par, &t, e_motor_abre_par, error) ||
      !token_esperado(fd, t_numero, &numero, e_motor_argumento, error) ||
      !token_esperado(fd, t_coma, &t, e_motor_coma, error))
    return nullptr;
  int estado = estado_esperado(fd, std::array{t_off, t_derecha, t_izquierda}, e_motor_argumento, error);
  if (estado < 0 || !token_esperado(fd, t_cierra_par, &t, e_motor_cierra_par, error) ||
      !token_esperado(fd, t_puntycoma, &t, e_motor_puntycoma, error))
    return nullptr;
  auto* r = reservar_registro<smotor>(error);
  if (!r) return nullptr;
  r->nmotor = static_cast<std::int16_t>(numero.valor);
  r->nlinea = nlinea;
  r->estado = estado == 0 ? m_off : estado == 1 ? m_derecha : m_izquierda;
  return r;
}

// ENTRADA ( numero , ON|OFF )
cent* crear_centrada(fichero_texto* fd, int* error) {
  *error = 0;
  tipo_token t, numero;
  if (!token_esperado(fd, t_entrada, &t, e_si_sin_condicion, error) ||
      !token_esperado(fd, t_abre_par, &t, e_entrada_abre_par, error) ||
      !token_esperado(fd, t_numero, &numero, e_entrada_argumento, error) ||
      !token_esperado(fd, t_coma, &t, e_entrada_coma, error))
    return nullptr;
  int estado = estado_esperado(fd, std::array{t_on, t_off}, e_entrada_argumento, error);
  if (estado < 0 || !token_esperado(fd, t_cierra_par, &t, e_entrada_cierra_par, error)) return nullptr;
  auto* r = reservar_registro<cent>(error);
  if (!r) return nullptr;
  r->nent = static_cast<std::int16_t>(numero.valor);
  r->nlinea = nlinea;
  r->estado = estado == 0 ? i_on : i_off;
  return r;
}

// Keeps the count of open bodies right on every way out of one.
struct nivel_cuerpo {
  nivel_cuerpo() { ++profundidad; }
  ~nivel_cuerpo() { --profundidad; }
  nivel_cuerpo(const nivel_cuerpo&) = delete;
  nivel_cuerpo& operator=(const nivel_cuerpo&) = delete;
};

// { lista } | sentencia
// A body past the nesting bound is refused before it is parsed, so every walker of
// the tree recurses at most that deep.
sentencias* crear_cuerpo(fichero_texto* fd, int* error) {
  *error = 0;
  if (profundidad >= anidamiento_maximo) {
    fallar(error, e_memoria);
    return nullptr;
  }
  nivel_cuerpo nivel;
  if (sig_token.tipo == t_abre_block) {
    if (!consumir(fd, error)) return nullptr;
    sentencias* lista = crear_lista_sentencias(fd, error);
    if (*error) return nullptr;
    tipo_token t;
    if (!token_esperado(fd, t_cierra_block, &t, e_bloque_sin_cerrar, error)) {
      liberar_ast(lista);
      return nullptr;
    }
    return lista;
  }
  tsentencia ts = s_nula;  // a missing body statement leaves a node the interpreter passes over
  void* s = crear_sentencia(fd, &ts, error);
  if (*error) return nullptr;
  auto* nodo = reservar_registro<sentencias>(error);
  if (!nodo) {
    liberar_sentencia(ts, s);
    return nullptr;
  }
  nodo->ts = s ? ts : s_nula;
  nodo->s = s;
  nodo->ss = nullptr;
  return nodo;
}

// SI ENTRADA ( numero , ON|OFF ) cuerpo
sif* crear_sif(fichero_texto* fd, int* error) {
  *error = 0;
  cent* condicion = crear_centrada(fd, error);
  if (!condicion) return nullptr;
  sentencias* cuerpo = crear_cuerpo(fd, error);
  if (*error) {
    delete condicion;
    return nullptr;
  }
  auto* r = reservar_registro<sif>(error);
  if (!r) {
    delete condicion;
    liberar_ast(cuerpo);
    return nullptr;
  }
  r->condicion = condicion;
  r->nlinea = nlinea;
  r->ss = cuerpo;
  return r;
}

// REPITE ( numero ) cuerpo
srep* crear_srepite(fichero_texto* fd, int* error) {
  *error = 0;
  tipo_token t, numero;
  if (!token_esperado(fd, t_abre_par, &t, e_repite_abre_par, error) ||
      !token_esperado(fd, t_numero, &numero, e_repite_argumento, error) ||
      !token_esperado(fd, t_cierra_par, &t, e_repite_cierra_par, error))
    return nullptr;
  sentencias* cuerpo = crear_cuerpo(fd, error);
  if (*error) return nullptr;
  auto* r = reservar_registro<srep>(error);
  if (!r) {
    liberar_ast(cuerpo);
    return nullptr;
  }
  r->repeticion = static_cast<std::int16_t>(numero.valor);
  r->quedan = r->repeticion;
  r->nlinea = nlinea;
  r->ss = cuerpo;
  return r;
}

// Null without error when the list ends here, at `}` or the end of the file.
void* crear_sentencia(fichero_texto* fd, tsentencia* ts, int* error) {
  *error = 0;
  if (!filtrar_tokens_sentencia(fd, error)) return nullptr;
  if (sig_token.tipo == t_cierra_block || sig_token.tipo == t_fin_fichero) return nullptr;
  tipo_token t;
  if (!obtener_token(&t, fd)) {
    fallar(error, e_lexico);
    return nullptr;
  }
  *ts = obtener_sentencia(&t);
  switch (*ts) {
    case s_repite: return crear_srepite(fd, error);
    case s_if: return crear_sif(fd, error);
    case s_espera: return crear_sespera(fd, error);
    case s_motor: return crear_smotor(fd, error);
    case s_salida: return crear_ssalida(fd, error);
    case s_nula: break;
  }
  fallar(error, e_instruccion);
  return nullptr;
}

// A list is built in a loop, not one call per statement, so a long program needs
// no more stack than a short one.
sentencias* crear_lista_sentencias(fichero_texto* fd, int* error) {
  *error = 0;
  sentencias* primero = nullptr;
  sentencias** final = &primero;
  for (;;) {
    tsentencia ts = s_nula;
    void* s = crear_sentencia(fd, &ts, error);
    if (*error) break;
    if (!s) return primero;
    auto* nodo = reservar_registro<sentencias>(error);
    if (!nodo) {
      liberar_sentencia(ts, s);
      break;
    }
    nodo->ts = ts;
    nodo->s = s;
    nodo->ss = nullptr;
    *final = nodo;
    final = &nodo->ss;
  }
  liberar_ast(primero);
  return nullptr;
}

}  // namespace

sentencias* crear_ast(fichero_texto* fd, int* error) {
  *error = 0;
  nsinerror = 0;
  nlinea = 1;
  profundidad = 0;
  reset_lex();
  if (!leer_token(&sig_token, fd)) {
    fallar(error, e_lexico);
    return nullptr;
  }
  return crear_lista_sentencias(fd, error);
}

const char* getsin_error() { return mensaje_sin(nsinerror); }

std::int16_t get_num_sin_error() { return nsinerror; }
num_linea get_linea_error() { return nlinea; }
