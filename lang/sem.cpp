#include "lang/sem.h"

#include <array>

namespace {

constexpr std::int16_t error_entrada = 1;
constexpr std::int16_t error_motor = 2;
constexpr std::int16_t error_salida = 3;

constexpr std::array<const char*, 3> sem_error = {
    "Sentencia ENTRADA: Numero de entrada incorrecto",
    "Sentencia MOTOR: Numero de motor incorrecto",
    "Sentencia SALIDA: Numero de salida incorrecta",
};
static_assert(sem_error.size() == error_salida, "one message per error number");

constexpr std::int16_t max_entradas = 8;
constexpr std::int16_t max_salidas = 8;
constexpr std::int16_t max_motores = 4;

std::int16_t nsemerror = 0;
std::int16_t nlinea = 0;

void comprobar_rango(std::int16_t n, std::int16_t maximo, std::int16_t linea, std::int16_t nerror, int* error) {
  if (n != 0 && n <= maximo) return;
  *error = 1;
  nsemerror = nerror;
  nlinea = linea;
}

void verificar_sentencias(sentencias* ls, int* error);

void verificar_entrada(cent* c, int* error) {
  if (c) comprobar_rango(c->nent, max_entradas, c->nlinea, error_entrada, error);
}

void verificar_smotor(smotor* m, int* error) {
  if (m) comprobar_rango(m->nmotor, max_motores, m->nlinea, error_motor, error);
}

void verificar_ssalida(ssal* s, int* error) {
  if (s) comprobar_rango(s->nsal, max_salidas, s->nlinea, error_salida, error);
}

void verificar_sespera(sesp*, int*) {}

void verificar_srepite(srep* r, int* error) {
  if (r) verificar_sentencias(r->ss, error);
}

// The condition comes before the body in the text, so it is tested first.
void verificar_sif(sif* s, int* error) {
  if (!s) return;
  verificar_entrada(s->condicion, error);
  if (!*error) verificar_sentencias(s->ss, error);
}

// Lists in a loop, bodies by recursion: the parser bounds how deep bodies nest.
void verificar_sentencias(sentencias* ls, int* error) {
  for (; ls && !*error; ls = ls->ss) {
    switch (ls->ts) {
      case s_repite: verificar_srepite(static_cast<srep*>(ls->s), error); break;
      case s_if: verificar_sif(static_cast<sif*>(ls->s), error); break;
      case s_espera: verificar_sespera(static_cast<sesp*>(ls->s), error); break;
      case s_motor: verificar_smotor(static_cast<smotor*>(ls->s), error); break;
      case s_salida: verificar_ssalida(static_cast<ssal*>(ls->s), error); break;
      case s_nula: break;
    }
  }
}

}  // namespace

void verificar_ast(sentencias* ast, int* error) {
  *error = 0;
  if (ast) verificar_sentencias(ast, error);
}

const char* getsem_error() {
  if (nsemerror < 1 || nsemerror > static_cast<std::int16_t>(sem_error.size())) return nullptr;
  return sem_error[static_cast<std::size_t>(nsemerror - 1)];
}

std::int16_t get_num_sem_error() { return nsemerror; }
std::int16_t get_sem_linea_error() { return nlinea; }
