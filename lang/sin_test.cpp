#include "lang/sin.h"

#include <gtest/gtest.h>

#include <string>

#include "lang/fuente_prueba.h"
#include "lang/reserva.h"
#include "lang/sem.h"

namespace {

// The parse failed with error `numero`, its message and the line it names.
void comprobar_error(int error, int numero, const char* mensaje, int linea) {
  EXPECT_EQ(error, 1);
  EXPECT_EQ(get_num_sin_error(), numero);
  EXPECT_STREQ(getsin_error(), mensaje);
  EXPECT_EQ(get_linea_error(), linea);
}

// The tree as compact text: E5@1 (ESPERA, line), S1,ON@1, M2,IZQUIERDA@1,
// SI(entrada,estado@line)@line{body}, R count/remaining@line{body}; "-" is a
// node without a record, "?" a record whose kind is out of place.
std::string describir(const sentencias* ls);

std::string describir_cuerpo(const sentencias* ls) { return "{" + describir(ls) + "}"; }

std::string describir_nodo(const sentencias* n) {
  const char* io[] = {"ON", "OFF"};
  const char* mot[] = {"OFF", "DERECHA", "IZQUIERDA"};
  if (!n->s) return n->ts == s_nula ? "-" : "?null";
  switch (n->ts) {
    case s_espera: {
      auto* r = static_cast<const sesp*>(n->s);
      return "E" + std::to_string(r->seg) + "@" + std::to_string(r->nlinea);
    }
    case s_salida: {
      auto* r = static_cast<const ssal*>(n->s);
      return "S" + std::to_string(r->nsal) + "," + io[r->estado] + "@" + std::to_string(r->nlinea);
    }
    case s_motor: {
      auto* r = static_cast<const smotor*>(n->s);
      return "M" + std::to_string(r->nmotor) + "," + mot[r->estado] + "@" + std::to_string(r->nlinea);
    }
    case s_if: {
      auto* r = static_cast<const sif*>(n->s);
      if (!r->condicion) return "?condicion";
      return "SI(" + std::to_string(r->condicion->nent) + "," + io[r->condicion->estado] + "@" +
             std::to_string(r->condicion->nlinea) + ")@" + std::to_string(r->nlinea) + describir_cuerpo(r->ss);
    }
    case s_repite: {
      auto* r = static_cast<const srep*>(n->s);
      return "R" + std::to_string(r->repeticion) + "/" + std::to_string(r->quedan) + "@" +
             std::to_string(r->nlinea) + describir_cuerpo(r->ss);
    }
    case s_nula: break;
  }
  return "?";
}

std::string describir(const sentencias* ls) {
  std::string d;
  for (; ls; ls = ls->ss) {
    if (!d.empty()) d += ' ';
    d += describir_nodo(ls);
  }
  return d;
}

TEST(Sin, ArbolesBienFormados) {
  struct caso {
    std::string texto;
    std::string arbol;
  };
  const caso casos[] = {
      {"", ""},
      {"\n\n   \nNOTA nada que hacer\n\n", ""},
      {"SALIDA(1,ON); SALIDA(2,OFF);", "S1,ON@1 S2,OFF@1"},
      {"  SALIDA ( 1 , ON ) ;  ", "S1,ON@1"},
      {"salida(1,on); Repite(2) espera(0); si entrada(3,off) motor(4,derecha);",
       "S1,ON@1 R2/2@1{E0@1} SI(3,OFF@1)@1{M4,DERECHA@1}"},
      {"MOTOR(1,OFF); MOTOR(2,DERECHA); MOTOR(3,IZQUIERDA);", "M1,OFF@1 M2,DERECHA@1 M3,IZQUIERDA@1"},
      {"ESPERA(0999); SALIDA(000,ON); MOTOR(999,OFF);", "E999@1 S0,ON@1 M999,OFF@1"},
      // Blank lines and comment lines count, with LF or CR LF ends alike.
      {"\n\nESPERA(5);", "E5@3"},
      {"\r\n\r\nESPERA(5);\r\nNOTA x\r\nESPERA(6);", "E5@3 E6@5"},
      {"NOTA uno\nNOTA dos ( { 12 ;\n\nSALIDA(1,ON);", "S1,ON@4"},
      {"SALIDA(1,ON); NOTA (lo que sea) { 12 ON", "S1,ON@1"},
      // A single-statement body may stand on a later line; the REPITE gets its line.
      {"REPITE(3)\n\nNOTA cuerpo\nSALIDA(1,ON);", "R3/3@4{S1,ON@4}"},
      {"SI ENTRADA(2,OFF) {\n  SALIDA(1,ON);\n  MOTOR(2,IZQUIERDA);\n}\nESPERA(1);",
       "SI(2,OFF@1)@4{S1,ON@2 M2,IZQUIERDA@3} E1@5"},
      {"REPITE(2) REPITE(3) SALIDA(1,ON);", "R2/2@1{R3/3@1{S1,ON@1}}"},
      {"REPITE(3) { }", "R3/3@1{}"},
      {"REPITE(3) {\n\n}", "R3/3@3{}"},
      {"REPITE(3) { SALIDA(1,ON); }", "R3/3@1{S1,ON@1}"},
      {"REPITE(0) { REPITE(1) { ESPERA(2); } ESPERA(3); }", "R0/0@1{R1/1@1{E2@1} E3@1}"},
      // A `}` where a statement may begin ends the program; the rest is not read.
      {"SALIDA(1,ON);\n}\nFOO((( ;", "S1,ON@1"},
      {"SALIDA(1,ON);}", "S1,ON@1"},
      {"}", ""},
      // A NUL or Control-Z ends the file.
      {std::string("SALIDA(1,ON);\0SALIDA(2", 22), "S1,ON@1"},
      {"SALIDA(1,ON);\x1a{{{", "S1,ON@1"},
      // A missing body statement leaves a node without a record.
      {"REPITE(3)", "R3/3@1{-}"},
      {"SI ENTRADA(1,ON)\n\n", "SI(1,ON@1)@3{-}"},
      {"REPITE(2) { REPITE(3)\n}", "R2/2@2{R3/3@2{-}}"},
      {"REPITE(2) REPITE(3) }", "R2/2@1{R3/3@1{-}}"},
  };
  for (const caso& c : casos) {
    SCOPED_TRACE(::testing::PrintToString(c.texto));
    int error = -1;
    arbol_ptr arbol = analizar_texto(c.texto, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(get_num_sin_error(), 0);
    EXPECT_EQ(getsin_error(), nullptr);
    EXPECT_EQ(describir(arbol.get()), c.arbol);
  }
}

TEST(Sin, Errores) {
  // Each of the parser's messages, from a text that provokes it (error 1, a failed
  // read, and 2, a failed allocation, are the tests below).
  struct caso {
    std::string texto;
    int numero;
    const char* mensaje;
    int linea;
  };
  const caso casos[] = {
      {"\tSALIDA(1,ON);", 3, "Instruccion desconocida", 1},
      {"SALIDA(1,ON);\n\n\tSALIDA(1,ON);", 3, "Instruccion desconocida", 3},
      {"ENTRADA(1,ON);", 3, "Instruccion desconocida", 1},
      {"SI ENTRADA(1,ON);", 3, "Instruccion desconocida", 1},
      {"REPITE(3)\n{\n}", 3, "Instruccion desconocida", 2},
      {"NOTAS de la prueba", 3, "Instruccion desconocida", 1},
      {"REPITE3(2) SALIDA(1,ON);", 3, "Instruccion desconocida", 1},
      {"SALIDA(1,ON); ;", 3, "Instruccion desconocida", 1},
      {"5", 3, "Instruccion desconocida", 1},
      {"{ SALIDA(1,ON); }", 3, "Instruccion desconocida", 1},
      {"\n\nFOO", 3, "Instruccion desconocida", 3},
      {"SALIDA 1,ON);", 4, "Se esperaba '('", 1},
      {"SALIDA(X,ON);", 5, "Sentencia SALIDA: Argumento erroneo", 1},
      {"SALIDA(1,\nON);", 5, "Sentencia SALIDA: Argumento erroneo", 1},
      {"SALIDA(1,DERECHA);", 5, "Sentencia SALIDA: Argumento erroneo", 1},
      {"SALIDA(1 ON);", 6, "Sentencia SALIDA: Se esperaba ','", 1},
      {"SALIDA(1,ON;", 7, "Sentencia SALIDA: Se esperaba ')'", 1},
      {"SALIDA(1,ON)\n;", 8, "Sentencia SALIDA: Se esperaba ';'", 1},
      {"SALIDA(1,ON)", 8, "Sentencia SALIDA: Se esperaba ';'", 1},
      {"ESPERA 5);", 9, "Sentencia ESPERA: Se esperaba '('", 1},
      {"ESPERA(ON);", 10, "Sentencia ESPERA: Argumento erroneo", 1},
      {"ESPERA(1000);", 11, "Sentencia ESPERA: Se esperaba ')'", 1},
      {"ESPERA(5;", 11, "Sentencia ESPERA: Se esperaba ')'", 1},
      {"\nESPERA(5)", 12, "Sentencia ESPERA: Se esperaba ';'", 2},
      {"MOTOR[1,OFF);", 13, "Sentencia MOTOR: Se esperaba '('", 1},
      {"MOTOR(,OFF);", 14, "Sentencia MOTOR: Argumento erroneo", 1},
      {"MOTOR(1,ON);", 14, "Sentencia MOTOR: Argumento erroneo", 1},
      {"MOTOR(1;OFF);", 15, "Sentencia MOTOR: Se esperaba ','", 1},
      {"MOTOR(1,OFF;", 16, "Sentencia MOTOR: Se esperaba ')'", 1},
      {"MOTOR(1,OFF),", 17, "Sentencia MOTOR: Se esperaba ';'", 1},
      {"SI SALIDA(1,ON);", 18, "Sentencia IF: No hay condicion", 1},
      {"SI\nENTRADA(1,ON) SALIDA(1,ON);", 18, "Sentencia IF: No hay condicion", 1},
      {"SI ENTRADA 1,ON) SALIDA(1,ON);", 19, "Sentencia ENTRADA: Se esperaba '('", 1},
      {"SI ENTRADA(X,ON)", 20, "Sentencia ENTRADA: Argumento erroneo", 1},
      {"SI ENTRADA(1,DERECHA)", 20, "Sentencia ENTRADA: Argumento erroneo", 1},
      {"SI ENTRADA(1)", 21, "Sentencia ENTRADA: Se esperaba ','", 1},
      {"SI ENTRADA(1,ON;", 22, "Sentencia ENTRADA: Se esperaba ')'", 1},
      // The count reached at the end of the file, one past the last line after a line end.
      {"REPITE(3) {\nSALIDA(1,ON);\n", 23, "Blocke no finalizado, se esperaba '{'", 3},
      {"REPITE(3) {", 23, "Blocke no finalizado, se esperaba '{'", 1},
      {"SI ENTRADA(1,ON) { REPITE(2) { }", 23, "Blocke no finalizado, se esperaba '{'", 1},
      {std::string("REPITE(3) {\0}", 13), 23, "Blocke no finalizado, se esperaba '{'", 1},
      {"REPITE 3)", 24, "Sentencia REPITE: Se esperaba '('", 1},
      {"REPITE()", 25, "Sentencia REPITE: Argumento erroneo", 1},
      {"REPITE(3 SALIDA(1,ON);", 26, "Sentencia REPITE: Se esperaba ')'", 1},
      // Errors after records were built: those records are released.
      {"SALIDA(1,ON);\nREPITE(2) {\n  ESPERA(1);\n  SI ENTRADA(1,ON) { MOTOR(1,OFF); SALIDA(1", 6, "Sentencia SALIDA: Se esperaba ','", 4},
      {"REPITE(2) { SI ENTRADA(1,ON) ESPERA(1); REPITE(1) SALIDA(2,ON);\n\tX", 3, "Instruccion desconocida", 2},
      {"REPITE(2) REPITE(3) SALIDA(1,ON); ESPERA(1)", 12, "Sentencia ESPERA: Se esperaba ';'", 1},
  };
  for (const caso& c : casos) {
    SCOPED_TRACE(::testing::PrintToString(c.texto));
    int error = 0;
    arbol_ptr arbol = analizar_texto(c.texto, &error);
    EXPECT_EQ(arbol, nullptr);
    comprobar_error(error, c.numero, c.mensaje, c.linea);
  }
}

// A file whose first read fails.
TEST(Sin, LecturaFallidaEsErrorLexico) {
  fichero_temporal f("SALIDA(1,ON);\n");
  ft_fallar_lectura(0);
  fichero_texto_ptr fd(ft_abrir(f.ruta.c_str()));
  ASSERT_TRUE(fd);
  int error = 0;
  EXPECT_EQ(crear_ast(fd.get(), &error), nullptr);
  comprobar_error(error, 1, "Error lexico", 1);
}

// The accessors keep the last parse's outcome until the next parse, which starts afresh.
TEST(Sin, EstadoEntreAnalisis) {
  int error = 0;
  arbol_ptr arbol = analizar_texto("\n\nSALIDA(1 ON);", &error);
  comprobar_error(error, 6, "Sentencia SALIDA: Se esperaba ','", 3);
  comprobar_error(error, 6, "Sentencia SALIDA: Se esperaba ','", 3);
  arbol = analizar_texto("SALIDA(1,ON);\nESPERA(2);\n", &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(get_num_sin_error(), 0);
  EXPECT_EQ(getsin_error(), nullptr);
  EXPECT_EQ(get_linea_error(), 3);
  EXPECT_EQ(describir(arbol.get()), "S1,ON@1 E2@2");
}

// Each allocation in turn is made to fail: every one is error 2, and whatever was
// built before it is released (the leak checker watches this test).
TEST(Sin, ReservaFallida) {
  const std::string texto =
      "SALIDA(1,ON);\nREPITE(2) {\n  SI ENTRADA(1,ON) MOTOR(1,OFF);\n  ESPERA(3);\n}\nSI ENTRADA(2,OFF) "
      "REPITE(4)\n";
  const std::string completo = "S1,ON@1 R2/2@5{SI(1,ON@3)@3{M1,OFF@3} E3@4} SI(2,OFF@6)@7{R4/4@7{-}}";
  int fallos = 0;
  for (long k = 1;; ++k) {
    SCOPED_TRACE(k);
    fallar_reserva(k);
    int error = 0;
    arbol_ptr arbol = analizar_texto(texto, &error);
    fallar_reserva(0);
    if (error == 0) {
      EXPECT_EQ(describir(arbol.get()), completo);
      break;
    }
    EXPECT_EQ(arbol, nullptr);
    EXPECT_EQ(get_num_sin_error(), 2);
    EXPECT_STREQ(getsin_error(), "No hay memoria suficiente");
    ++fallos;
    ASSERT_LT(k, 100);
  }
  // Records and nodes: SALIDA, MOTOR, SI, ESPERA, REPITE, SI, REPITE, one node each,
  // two ENTRADA conditions and the missing body's node.
  EXPECT_EQ(fallos, 17);
}

// A read of the file that fails, at any byte: error 1 and no tree, so nothing runs.
// The failure may follow a word, a number, a space, a punctuation character, a line
// end or an unknown character, or come at the end of the file.
TEST(Sin, LecturaFallidaEnCualquierPunto) {
  const std::string texto = "NOTA luces # y mas\r\nSALIDA(1, ON);\nREPITE(2) {\n  ESPERA(10);\n}\n";
  fichero_temporal f(texto);
  for (long posicion = 0; posicion <= static_cast<long>(texto.size()); ++posicion) {
    SCOPED_TRACE(posicion);
    ft_fallar_lectura(posicion);
    fichero_texto_ptr fd(ft_abrir(f.ruta.c_str()));
    ASSERT_TRUE(fd);
    int error = 0;
    arbol_ptr arbol(crear_ast(fd.get(), &error));
    EXPECT_EQ(arbol, nullptr);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(get_num_sin_error(), 1);
    EXPECT_STREQ(getsin_error(), "Error lexico");
  }
  int error = 0;
  EXPECT_NE(analizar_texto(texto, &error), nullptr);
  EXPECT_EQ(error, 0);
}

TEST(Sin, ReservaFallidaDaLaLinea) {
  fallar_reserva(3);  // the ESPERA record: SALIDA and its node come first
  int error = 0;
  arbol_ptr arbol = analizar_texto("SALIDA(1,ON);\n\nESPERA(5);\nESPERA(6);", &error);
  fallar_reserva(0);
  comprobar_error(error, 2, "No hay memoria suficiente", 3);
}

std::string repetido(const std::string& s, int n) {
  std::string r;
  r.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Blocks nested `n` deep, two lines each, around one SALIDA; two statements a
// block, so that the listing indents every level.
std::string bloques_anidados(int n) {
  return repetido("REPITE(1) {\nESPERA(1);\n", n) + "SALIDA(1,ON);\n" + repetido("}\n", n);
}

int profundidad(const sentencias* ls) {
  int maxima = 0;
  for (; ls; ls = ls->ss) {
    const sentencias* cuerpo = nullptr;
    if (ls->ts == s_repite) cuerpo = static_cast<const srep*>(ls->s)->ss;
    if (ls->ts == s_if) cuerpo = static_cast<const sif*>(ls->s)->ss;
    if (cuerpo) maxima = std::max(maxima, 1 + profundidad(cuerpo));
  }
  return maxima;
}

TEST(SinAnidamiento, BloquesHastaElLimite) {
  int error = 0;
  arbol_ptr arbol = analizar_texto(bloques_anidados(anidamiento_maximo), &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(profundidad(arbol.get()), anidamiento_maximo);
  verificar_ast(arbol.get(), &error);
  EXPECT_EQ(error, 0);
  ::testing::internal::CaptureStdout();
  print_ast(arbol.get());
  std::string listado = ::testing::internal::GetCapturedStdout();
  std::string sangria(2 * anidamiento_maximo, ' ');
  EXPECT_NE(listado.find("\n" + sangria + "ESPERA(1);\n" + sangria + "SALIDA(1,ON);\n"), std::string::npos);
}

TEST(SinAnidamiento, BloqueDeMas) {
  int error = 0;
  arbol_ptr arbol = analizar_texto(bloques_anidados(anidamiento_maximo + 1), &error);
  EXPECT_EQ(arbol, nullptr);
  comprobar_error(error, 2, "No hay memoria suficiente", 2 * anidamiento_maximo + 1);
  // The next parse starts with no body open.
  arbol = analizar_texto(bloques_anidados(anidamiento_maximo), &error);
  EXPECT_EQ(error, 0);
}

TEST(SinAnidamiento, CuerposDeUnaSentencia) {
  struct caso {
    int n;
    int numero;
  };
  for (const caso& c : {caso{anidamiento_maximo, 0}, caso{anidamiento_maximo + 1, 2}}) {
    SCOPED_TRACE(c.n);
    int error = 0;
    std::string texto = "\n" + repetido("SI ENTRADA(1,ON) REPITE(2) ", c.n / 2) +
                        (c.n % 2 ? "REPITE(3) " : "") + "SALIDA(1,ON);";
    arbol_ptr arbol = analizar_texto(texto, &error);
    if (c.numero == 0) {
      ASSERT_EQ(error, 0);
      EXPECT_EQ(profundidad(arbol.get()), c.n);
      verificar_ast(arbol.get(), &error);
      EXPECT_EQ(error, 0);
    } else {
      EXPECT_EQ(arbol, nullptr);
      comprobar_error(error, c.numero, "No hay memoria suficiente", 2);
    }
  }
}

// Far past the limit, the parse stops at the limit and does not run out of stack.
TEST(SinAnidamiento, MuyProfundo) {
  int error = 0;
  arbol_ptr arbol = analizar_texto(repetido("REPITE(1) {", 200000), &error);
  EXPECT_EQ(arbol, nullptr);
  comprobar_error(error, 2, "No hay memoria suficiente", 1);
}

// A long flat program: 200,000 statements, ten a line, and the last one out of range.
TEST(SinLargo, DoscientasMilSentencias) {
  const int lineas = 20000;
  std::string texto =
      repetido(repetido("SALIDA(1,ON); ", 6) + "ESPERA(1); MOTOR(2,OFF); SI ENTRADA(3,ON) SALIDA(4,OFF); "
                                                  "REPITE(2) ESPERA(0); NOTA fin\n",
               lineas - 1) +
      repetido("SALIDA(1,ON); ", 9) + "SALIDA(9,ON);\n";
  int error = 0;
  arbol_ptr arbol = analizar_texto(texto, &error);
  ASSERT_EQ(error, 0);
  std::size_t nodos = 0;
  for (const sentencias* n = arbol.get(); n; n = n->ss) ++nodos;
  EXPECT_EQ(nodos, 200000u);
  verificar_ast(arbol.get(), &error);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(get_num_sem_error(), 3);
  EXPECT_EQ(get_sem_linea_error(), lineas);
  ::testing::internal::CaptureStdout();
  print_ast(arbol.get());
  std::string listado = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(listado.begin(), listado.end(), '\n'), 200000 + 2);
  EXPECT_TRUE(listado.ends_with("SALIDA(9,ON);\nFIN PROGRAMA\n\n"));
}

TEST(SinLargo, BloqueDeDoscientasMilSentencias) {
  std::string texto = "REPITE(2) {\n" + repetido(repetido("ESPERA(1); SALIDA(2,ON); ", 5) + "\n", 20000) + "}\n";
  int error = 0;
  arbol_ptr arbol = analizar_texto(texto, &error);
  ASSERT_EQ(error, 0);
  ASSERT_NE(arbol, nullptr);
  ASSERT_EQ(arbol->ts, s_repite);
  auto* rep = static_cast<const srep*>(arbol->s);
  EXPECT_EQ(rep->nlinea, 20002);
  std::size_t nodos = 0;
  for (const sentencias* n = rep->ss; n; n = n->ss) ++nodos;
  EXPECT_EQ(nodos, 200000u);
}

}  // namespace

// Lines past 65535 are counted as themselves by the parser, in the records and by the checker.
TEST(SinLargo, LineasPasadasLas65535) {
  const std::string saltos(70000, '\n');
  int error = 0;
  arbol_ptr ast = analizar_texto(saltos + "SALIDA(1,ON)\n", &error);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(get_num_sin_error(), 8);
  EXPECT_EQ(get_linea_error(), 70001u);

  ast = analizar_texto(saltos + "SALIDA(9,ON);\nREPITE(2) {\nSI ENTRADA(1,ON) ESPERA(1);\n}\n", &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(describir(ast.get()), "S9,ON@70001 R2/2@70004{SI(1,ON@70003)@70003{E1@70003}}");
  verificar_ast(ast.get(), &error);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(get_sem_linea_error(), 70001u);
}
