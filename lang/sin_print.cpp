// The tree printer: a statement tree as indented source-like text, with a marker
// wherever a record is missing.
#include <cstdio>

#include "lang/sin.h"

namespace {

constexpr int sangria_bloque = 2;

void espacios(int n) {
  for (int i = 0; i < n; ++i) std::printf(" ");
}

void print_estado_io(tident_io e) {
  switch (e) {
    case i_on: std::printf("ON"); break;
    case i_off: std::printf("OFF"); break;
  }
}

void print_estado_mot(tident_mot e) {
  switch (e) {
    case m_off: std::printf("OFF"); break;
    case m_derecha: std::printf("DERECHA"); break;
    case m_izquierda: std::printf("IZQUIERDA"); break;
  }
}

void print_lista_sentencias(sentencias* ls, int sangria);

void print_ssalida(ssal* s, int sangria) {
  espacios(sangria);
  std::printf("SALIDA(");
  if (!s) {
    std::printf("null\n");
    return;
  }
  std::printf("%u,", static_cast<unsigned>(s->nsal));
  print_estado_io(s->estado);
  std::printf(");\n");
}

void print_sespera(sesp* s, int sangria) {
  espacios(sangria);
  std::printf("ESPERA(");
  if (!s) {
    std::printf("null\n");
    return;
  }
  std::printf("%u", static_cast<unsigned>(s->seg));
  std::printf(");\n");
}

void print_smotor(smotor* s, int sangria) {
  espacios(sangria);
  std::printf("MOTOR(");
  if (!s) {
    std::printf("null\n");
    return;
  }
  std::printf("%u,", static_cast<unsigned>(s->nmotor));
  print_estado_mot(s->estado);
  std::printf(");\n");
}

void print_centrada(cent* c) {
  if (!c) {
    std::printf("NULL ");
    return;
  }
  std::printf("ENTRADA(");
  std::printf("%u,", static_cast<unsigned>(c->nent));
  print_estado_io(c->estado);
  std::printf(") ");
}

// Braces go by the number of nodes, not by what the source had.
void print_cuerpo(sentencias* cuerpo, int sangria) {
  if (!cuerpo) {
    std::printf("(null)\n");
  } else if (!cuerpo->ss) {
    print_lista_sentencias(cuerpo, sangria);
  } else {
    std::printf("{\n");
    print_lista_sentencias(cuerpo, sangria + sangria_bloque);
    espacios(sangria);
    std::printf("}\n");
  }
}

void print_sif(sif* s, int sangria) {
  espacios(sangria);
  std::printf("IF ");
  if (!s) {
    std::printf("(null)\n");
    return;
  }
  print_centrada(s->condicion);
  print_cuerpo(s->ss, sangria);
}

void print_srepite(srep* s, int sangria) {
  espacios(sangria);
  std::printf("REPITE(");
  if (!s) {
    std::printf("null)\n");
    return;
  }
  std::printf("%u) ", static_cast<unsigned>(s->repeticion));
  print_cuerpo(s->ss, sangria);
}

void print_sentencia(sentencias* n, int sangria) {
  switch (n->ts) {
    case s_repite: print_srepite(static_cast<srep*>(n->s), sangria); break;
    case s_if: print_sif(static_cast<sif*>(n->s), sangria); break;
    case s_espera: print_sespera(static_cast<sesp*>(n->s), sangria); break;
    case s_motor: print_smotor(static_cast<smotor*>(n->s), sangria); break;
    case s_salida: print_ssalida(static_cast<ssal*>(n->s), sangria); break;
    case s_nula: break;
  }
}

// A list is walked in a loop; only bodies nest, and the parser bounds their depth.
void print_lista_sentencias(sentencias* ls, int sangria) {
  for (; ls; ls = ls->ss) print_sentencia(ls, sangria);
}

}  // namespace

void print_ast(sentencias* ls) {
  print_lista_sentencias(ls, 0);
  std::printf("FIN PROGRAMA\n\n");
}
