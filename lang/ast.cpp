#include "lang/ast.h"

namespace {

// Frees the record itself and hands back the body list it held, if any.
sentencias* soltar_registro(tsentencia ts, void* s) {
  sentencias* cuerpo = nullptr;
  switch (ts) {
    case s_repite: {
      auto* r = static_cast<srep*>(s);
      if (r) cuerpo = r->ss;
      delete r;
      break;
    }
    case s_if: {
      auto* r = static_cast<sif*>(s);
      if (r) {
        cuerpo = r->ss;
        delete r->condicion;
      }
      delete r;
      break;
    }
    case s_espera: delete static_cast<sesp*>(s); break;
    case s_motor: delete static_cast<smotor*>(s); break;
    case s_salida: delete static_cast<ssal*>(s); break;
    case s_nula: break;
  }
  return cuerpo;
}

}  // namespace

// Without recursion: a body is spliced in ahead of the rest of its list, so any
// depth of nesting and any length of list is released in constant stack.
void liberar_ast(sentencias* ls) {
  while (ls) {
    sentencias* siguiente = ls->ss;
    if (sentencias* cuerpo = soltar_registro(ls->ts, ls->s)) {
      sentencias* ultimo = cuerpo;
      while (ultimo->ss) ultimo = ultimo->ss;
      ultimo->ss = siguiente;
      siguiente = cuerpo;
    }
    delete ls;
    ls = siguiente;
  }
}

void liberar_sentencia(tsentencia ts, void* s) { liberar_ast(soltar_registro(ts, s)); }
