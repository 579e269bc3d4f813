#include "lang/ast.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "lang/reserva.h"

// The release must free every node and record exactly once on any shape of tree;
// the address sanitizer's leak and double-free checks watch these tests. Each checks
// first that it built the tree it means to release.
namespace {

// The nodes of a tree and its depth of bodies, walked without recursion.
std::pair<std::size_t, std::size_t> nodos_y_profundidad(const sentencias* ls) {
  std::size_t nodos = 0, profundidad = 0;
  std::vector<std::pair<const sentencias*, std::size_t>> pendientes{{ls, 0}};
  while (!pendientes.empty()) {
    auto [n, nivel] = pendientes.back();
    pendientes.pop_back();
    for (; n; n = n->ss) {
      ++nodos;
      const sentencias* cuerpo = nullptr;
      if (n->ts == s_repite && n->s) cuerpo = static_cast<const srep*>(n->s)->ss;
      if (n->ts == s_if && n->s) cuerpo = static_cast<const sif*>(n->s)->ss;
      if (cuerpo) {
        pendientes.push_back({cuerpo, nivel + 1});
        if (nivel + 1 > profundidad) profundidad = nivel + 1;
      }
    }
  }
  return {nodos, profundidad};
}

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
  EXPECT_EQ(nodos_y_profundidad(ls), std::make_pair(std::size_t{600001}, std::size_t{300000}));
  liberar_ast(ls);
}

TEST(LiberarAst, NulosYRegistrosSueltos) {
  liberar_ast(nullptr);
  sentencias* cuerpo = nodo(s_nula, nullptr, nodo(s_motor, reservar<smotor>(), nullptr));
  sentencias* ls = nodo(s_repite, nullptr,
                        nodo(s_if, si(nullptr, false),
                             nodo(s_if, nullptr, nodo(s_repite, repite(cuerpo), nodo(s_nula, nullptr, nullptr)))));
  // Five nodes in the list, two in the one body that a record holds.
  EXPECT_EQ(nodos_y_profundidad(ls), std::make_pair(std::size_t{7}, std::size_t{1}));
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
