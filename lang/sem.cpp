#include "lang/sem.h"

#include "lang/sem_errores.h"

namespace {

constexpr std::int16_t max_entradas = 8;
constexpr std::int16_t max_salidas = 8;
constexpr std::int16_t max_motores = 4;

std::int16_t nsemerror = 0;
num_linea nlinea = 0;

void comprobar_rango(std::int16_t n, std::int16_t maximo, num_linea linea, codigo_sem nerror, int* error) {
  if (n != 0 && n <= maximo) return;
  *error = 1;
  nsemerror = nerror;
  nlinea = linea;
}

void verificar_sentencias(sentencias* ls, int* error);

void verificar_entrada(cent* c, int* error) {
  if (c) comprobar_rango(c->nent, max_entradas, c->nlinea, e_entrada_inexistente, error);
}

void verificar_smotor(smotor* m, int* error) {
  if (m) comprobar_rango(m->nmotor, max_motores, m->nlinea, e_motor_inexistente, error);
}

void verificar_ssalida(ssal* s, int* error) {
  if (s) comprobar_rango(s->nsal, max_salidas, s->nlinea, e_salida_inexistente, error);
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

const char* getsem_error() { return mensaje_sem(nsemerror); }

std::int16_t get_num_sem_error() { return nsemerror; }
num_linea get_sem_linea_error() { return nlinea; }
