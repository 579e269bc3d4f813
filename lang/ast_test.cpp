#include "lang/ast.h"

#include <gtest/gtest.h>

#include "lang/reserva.h"

// The release must free every node and record exactly once on any shape of tree;
// the address sanitizer's leak and double-free checks watch these tests.
namespace {

sentencias* nodo(tsentencia ts, void* s, sentencias* siguiente) {
  auto* n = reservar<sentencias>();
  n->ts = ts;
  n->s = s;
  n->ss = siguiente;
  return n;
}

srep* repite(sentencias* cuerpo) {
  auto* r = reservar<srep>();
  r->repeticion = r->quedan = 2;
  r->ss = cuerpo;
  return r;
}

sif* si(sentencias* cuerpo, bool con_condicion = true) {
  auto* r = reservar<sif>();
  r->condicion = con_condicion ? reservar<cent>() : nullptr;
  r->ss = cuerpo;
  return r;
}

// Bodies one inside another, far deeper than any parsed tree, each followed by a
// sibling so that lists and bodies both grow.
TEST(LiberarAst, ProfundidadSinLimite) {
  sentencias* ls = nodo(s_salida, reservar<ssal>(), nullptr);
  for (int i = 0; i < 300000; ++i) {
    sentencias* hermano = nodo(s_espera, reservar<sesp>(), nullptr);
    ls = i % 2 ? nodo(s_repite, repite(ls), hermano) : nodo(s_if, si(ls), hermano);
  }
  liberar_ast(ls);
}

TEST(LiberarAst, NulosYRegistrosSueltos) {
  liberar_ast(nullptr);
  sentencias* cuerpo = nodo(s_nula, nullptr, nodo(s_motor, reservar<smotor>(), nullptr));
  sentencias* ls = nodo(s_repite, nullptr,
                        nodo(s_if, si(nullptr, false),
                             nodo(s_if, nullptr, nodo(s_repite, repite(cuerpo), nodo(s_nula, nullptr, nullptr)))));
  liberar_ast(ls);
  // A record that no node holds, with its body.
  liberar_sentencia(s_if, si(nodo(s_salida, reservar<ssal>(), nullptr)));
  liberar_sentencia(s_repite, repite(nullptr));
  liberar_sentencia(s_espera, reservar<sesp>());
  liberar_sentencia(s_nula, nullptr);
  liberar_sentencia(s_repite, nullptr);
}

TEST(Reserva, FallaLaKesima) {
  fallar_reserva(3);
  sesp* a = reservar<sesp>();
  sesp* b = reservar<sesp>();
  sesp* c = reservar<sesp>();
  sesp* d = reservar<sesp>();
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, nullptr);
  fallar_reserva(1);
  fallar_reserva(0);
  sesp* e = reservar<sesp>();
  EXPECT_NE(e, nullptr);
  for (sesp* p : {a, b, d, e}) delete p;
}

}  // namespace
