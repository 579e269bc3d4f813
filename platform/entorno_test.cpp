#include "platform/entorno.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct caso_valor {
  const char* escrito;  // as the shell leaves it in the environment
  const char* leido;
};

// What a user types after `set INTVELKO_COM1=` in cmd, or exports from a POSIX shell.
constexpr caso_valor casos_valor[] = {
    {"sim", "sim"},
    {"sim ", "sim"},
    {"  sim:cargada\t", "sim:cargada"},
    {"\"sim\"", "sim"},
    {"\"sim\" ", "sim"},
    {" \" sim:panel \" ", "sim:panel"},
    {"\"COM7\"", "COM7"},
    {"\\\\.\\COM12", "\\\\.\\COM12"},
    // Only one pair, and only around the whole: quotes inside are the value's.
    {"\"\"sim\"\"", "\"sim\""},
    {"sim:guion=\"a b.guion\"", "sim:guion=\"a b.guion\""},
    {"\"sim", "\"sim"},
    {"\"", "\""},
    {"\"\"", ""},
    {"   ", ""},
    {"", ""},
};

TEST(Entorno, ValorSinLoQueElShellDejaAlrededor) {
  for (const caso_valor& c : casos_valor) {
    SCOPED_TRACE(std::string("[") + c.escrito + "]");
    EXPECT_EQ(valor_limpio(c.escrito), c.leido);
  }
}

TEST(Entorno, VariableLeidaLimpiaYAusenteSinValor) {
  fijar_entorno("INTVELKO_PRUEBA_ENTORNO", " \"sim:cargada\" ");
  EXPECT_EQ(leer_entorno("INTVELKO_PRUEBA_ENTORNO"), "sim:cargada");
  EXPECT_FALSE(leer_entorno("INTVELKO_PRUEBA_QUE_NO_EXISTE").has_value());
}

}  // namespace
