#include "lang/lex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lang/fuente_prueba.h"

namespace {

struct token_esperado {
  ttoken tipo;
  int valor = -1;  // checked only for t_numero
};

// Reads as many tokens as `esperados` lists and compares them; after them the
// file must be at its end, and stay there.
void comprobar(const std::string& texto, const std::vector<token_esperado>& esperados) {
  SCOPED_TRACE(::testing::PrintToString(texto));
  fichero_temporal f(texto);
  fichero_texto_ptr fd(ft_abrir(f.ruta.c_str()));
  ASSERT_TRUE(fd);
  reset_lex();
  tipo_token t{t_unknow, 0};
  for (std::size_t i = 0; i < esperados.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(leer_token(&t, fd.get()), 1);
    EXPECT_EQ(t.tipo, esperados[i].tipo);
    if (esperados[i].tipo == t_numero) {
      EXPECT_EQ(t.valor, esperados[i].valor);
    }
  }
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(leer_token(&t, fd.get()), 1);
    EXPECT_EQ(t.tipo, t_fin_fichero);
  }
  EXPECT_EQ(get_num_lex_error(), 0);
}

TEST(Lex, Palabras) {
  const std::string cincuenta(50, 'A');
  struct caso {
    std::string texto;
    std::vector<token_esperado> tokens;
  };
  const caso casos[] = {
      {"repite Repite REPITE rEpItE", {{t_repite}, {t_repite}, {t_repite}, {t_repite}}},
      {"si Si SI", {{t_if}, {t_if}, {t_if}}},
      // The kinds go by word: the keyword table lists ENTRADA before SALIDA and MOTOR.
      {"ESPERA SALIDA MOTOR ENTRADA NOTA", {{t_espera}, {t_salida}, {t_motor}, {t_entrada}, {t_nota}}},
      {"on Off derecha IZQUIERDA", {{t_on}, {t_off}, {t_derecha}, {t_izquierda}}},
      {"REPITE3 SALIDA1 SIENTRADA ONN OF", {{t_unknow}, {t_unknow}, {t_unknow}, {t_unknow}, {t_unknow}}},
      {"SALIDA(", {{t_salida}, {t_abre_par}}},
      {"123ABC", {{t_numero, 123}, {t_unknow}}},
      {std::string(60, 'X'), {{t_unknow}, {t_unknow}}},
      // The word buffer holds 50 characters: what follows is a word of its own.
      {cincuenta + "SI", {{t_unknow}, {t_if}}},
      {cincuenta + "5", {{t_unknow}, {t_numero, 5}}},
      {std::string(49, 'A') + "SI", {{t_unknow}, {t_unknow}}},
  };
  for (const caso& c : casos) comprobar(c.texto, c.tokens);
}

TEST(Lex, Numeros) {
  struct caso {
    std::string texto;
    std::vector<token_esperado> tokens;
  };
  const caso casos[] = {
      {"7", {{t_numero, 7}}},
      {"007", {{t_numero, 7}}},
      {"0", {{t_numero, 0}}},
      {"000", {{t_numero, 0}}},
      {"999", {{t_numero, 999}}},
      {"0999", {{t_numero, 999}}},
      {"1234", {{t_numero, 123}, {t_numero, 4}}},
      {"1000", {{t_numero, 100}, {t_numero, 0}}},
      {"00012345", {{t_numero, 123}, {t_numero, 45}}},
      {"-5", {{t_unknow}, {t_numero, 5}}},
      {"12 34", {{t_numero, 12}, {t_numero, 34}}},
      {"5X", {{t_numero, 5}, {t_unknow}}},
  };
  for (const caso& c : casos) comprobar(c.texto, c.tokens);
}

TEST(Lex, Caracteres) {
  struct caso {
    std::string texto;
    std::vector<token_esperado> tokens;
  };
  const caso casos[] = {
      {"(){},;", {{t_abre_par}, {t_cierra_par}, {t_abre_block}, {t_cierra_block}, {t_coma}, {t_puntycoma}}},
      {"   (   ", {{t_abre_par}}},
      // Only the space is skipped: a tab is a character like any other.
      {"\tSI", {{t_unknow}, {t_if}}},
      {".:_", {{t_unknow}, {t_unknow}, {t_unknow}}},
      {"\xc3\xa1", {{t_unknow}, {t_unknow}}},  // an accented letter, two bytes
      {"A\nB\n", {{t_unknow}, {t_fin_linea}, {t_unknow}, {t_fin_linea}}},
      {"A\r\nB\r\n", {{t_unknow}, {t_fin_linea}, {t_unknow}, {t_fin_linea}}},
      {"SI\x1aREPITE", {{t_if}}},
      // A NUL reads as the end of the file, although the bytes after it follow.
      {std::string("SI\0REPITE", 9), {{t_if}, {t_fin_fichero}, {t_repite}}},
      {"", {}},
      {"\n\n", {{t_fin_linea}, {t_fin_linea}}},
      {"SALIDA(1,ON);\n",
       {{t_salida}, {t_abre_par}, {t_numero, 1}, {t_coma}, {t_on}, {t_cierra_par}, {t_puntycoma}, {t_fin_linea}}},
  };
  for (const caso& c : casos) comprobar(c.texto, c.tokens);
}

TEST(Lex, FicheroVacio) {
  comprobar("", {});
  EXPECT_EQ(getlex_error(), nullptr);
}

// Only a number writes the value; any other token leaves what the record held.
TEST(Lex, ValorSoloEnNumeros) {
  fichero_temporal f("(42)SI");
  fichero_texto_ptr fd(ft_abrir(f.ruta.c_str()));
  reset_lex();
  tipo_token t{t_unknow, 77};
  ASSERT_EQ(leer_token(&t, fd.get()), 1);
  EXPECT_EQ(t.tipo, t_abre_par);
  EXPECT_EQ(t.valor, 77);
  ASSERT_EQ(leer_token(&t, fd.get()), 1);
  EXPECT_EQ(t.tipo, t_numero);
  EXPECT_EQ(t.valor, 42);
  for (ttoken tipo : {t_cierra_par, t_if, t_fin_fichero}) {
    ASSERT_EQ(leer_token(&t, fd.get()), 1);
    EXPECT_EQ(t.tipo, tipo);
    EXPECT_EQ(t.valor, 42);
  }
}

// A file every read of which fails.
TEST(Lex, LecturaFallida) {
  fichero_temporal f("SALIDA(1,ON);\n");
  ft_fallar_lectura(0);
  fichero_texto_ptr fd(ft_abrir(f.ruta.c_str()));
  ASSERT_TRUE(fd);
  reset_lex();
  tipo_token t{t_repite, 0};
  EXPECT_EQ(leer_token(&t, fd.get()), 0);
  EXPECT_EQ(get_num_lex_error(), 1);
  EXPECT_STREQ(getlex_error(), "Error de lectura del fichero");
  // The look-ahead is now NUL: the next request ends the file.
  EXPECT_EQ(leer_token(&t, fd.get()), 1);
  EXPECT_EQ(t.tipo, t_fin_fichero);
  reset_lex();
  EXPECT_EQ(get_num_lex_error(), 0);
  EXPECT_EQ(getlex_error(), nullptr);
}

// A read that fails right after a token's last character fails that request or the
// next one, whatever the token: it is never taken for the end of the file.
TEST(Lex, LecturaFallidaTrasCualquierToken) {
  for (const char* texto : {"(", ";", "}", "\n", "#", "SI", "42", "REPITE  "}) {
    SCOPED_TRACE(texto);
    fichero_temporal f(texto);
    ft_fallar_lectura(static_cast<long>(std::strlen(texto)));
    fichero_texto_ptr fd(ft_abrir(f.ruta.c_str()));
    reset_lex();
    tipo_token t{};
    int r = 1;
    for (int k = 0; k < 3 && r == 1 && t.tipo != t_fin_fichero; ++k) r = leer_token(&t, fd.get());
    EXPECT_EQ(r, 0);
    EXPECT_EQ(get_num_lex_error(), 1);
  }
}

// The lexer's state is module-wide, not tied to the file: a file started without
// reset_lex sees the NUL look-ahead that the previous one ended with.
TEST(Lex, ResetEmpiezaDeCero) {
  comprobar("SALIDA", {{t_salida}});
  fichero_temporal f("SI");
  tipo_token t{};
  {
    fichero_texto_ptr fd(ft_abrir(f.ruta.c_str()));
    ASSERT_EQ(leer_token(&t, fd.get()), 1);
    EXPECT_EQ(t.tipo, t_fin_fichero);
  }
  fichero_texto_ptr fd(ft_abrir(f.ruta.c_str()));
  reset_lex();
  ASSERT_EQ(leer_token(&t, fd.get()), 1);
  EXPECT_EQ(t.tipo, t_if);
}

TEST(Lex, Mayusculas) {
  const std::pair<int, int> casos[] = {{'a', 'A'}, {'z', 'Z'}, {'m', 'M'}, {'A', 'A'}, {'`', '`'},
                                       {'{', '{'}, {'5', '5'}, {0xE1, 0xE1}, {0xA4, 0xA4}, {0, 0}};
  for (auto [entrada, salida] : casos) EXPECT_EQ(upper(entrada), salida) << entrada;
}

TEST(Lex, ImprimirToken) {
  struct caso {
    ttoken tipo;
    const char* texto;
  };
  const caso casos[] = {
      {t_repite, "REPITE "}, {t_if, "IF "},         {t_espera, "ESPERA "},   {t_salida, "SALIDA "},
      {t_motor, "MOTOR "},   {t_entrada, "ENTRADA "}, {t_nota, "NOTA "},       {t_abre_block, "{ "},
      {t_cierra_block, "} "}, {t_abre_par, "( "},    {t_cierra_par, ") "},    {t_puntycoma, "; "},
      {t_fin_linea, "LF\n"}, {t_fin_fichero, "FIN\n"}, {t_coma, ", "},        {t_numero, "42 "},
      {t_on, "ON "},         {t_off, "OFF "},       {t_derecha, "DERECHA "}, {t_izquierda, "IZQUIERDA "},
      {t_unknow, "UNKNOW "}, {static_cast<ttoken>(21), ""}, {static_cast<ttoken>(-1), ""},
  };
  for (const caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    tipo_token t{c.tipo, 42};
    ::testing::internal::CaptureStdout();
    print_token(&t);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.texto);
  }
}

}  // namespace
