#include "interp/int.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TEST(Int, SinErrorNoHayMensaje) {
  reset_int();
  EXPECT_EQ(get_num_int_error(), 0);
  EXPECT_EQ(getint_error(), nullptr);
  EXPECT_EQ(get_int_linea_error(), 1);
}

// A node without its record stops the run with the internal error, whatever its kind.
TEST(Int, RegistroNuloEsErrorInterno) {
  sif si_sin_condicion{nullptr, 7, nullptr};
  struct caso {
    const char* nombre;
    std::function<int()> llamada;
  };
  const std::vector<caso> casos = {
      {"repite", [] { return interpreta_repite(nullptr); }},
      {"si", [] { return interpreta_if(nullptr); }},
      {"si_sin_condicion", [&] { return interpreta_if(&si_sin_condicion); }},
      {"espera", [] { return interpreta_espera(nullptr); }},
      {"salida", [] { return interpreta_salida(nullptr); }},
      {"motor", [] { return interpreta_motor(nullptr); }},
  };
  for (const caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    reset_int();
    EXPECT_EQ(c.llamada(), 0);
    EXPECT_EQ(get_num_int_error(), 1);
    ASSERT_NE(getint_error(), nullptr);
    EXPECT_STREQ(getint_error(), "ERROR INTERNO!! Puntero a Null");
  }
}

// Without a board the run stops before the first statement, on line 1.
TEST(Int, SinPlacaLaCorridaNoEmpieza) {
  ssal s{1, 5, i_on};
  sentencias nodo{s_salida, &s, nullptr};
  for (sentencias* arbol : {static_cast<sentencias*>(nullptr), &nodo}) {
    SCOPED_TRACE(arbol == nullptr ? "programa vacio" : "una SALIDA");
    EXPECT_EQ(interpreta_ast(arbol), 0);
    EXPECT_EQ(get_num_int_error(), 2);
    EXPECT_STREQ(getint_error(), "RESET de la placa VELKO");
    EXPECT_EQ(get_int_linea_error(), 1);
  }
}

}  // namespace
