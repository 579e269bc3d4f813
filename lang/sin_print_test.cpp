#include <gtest/gtest.h>

#include <string>

#include "lang/fuente_prueba.h"
#include "lang/sin.h"

namespace {

std::string listado(sentencias* ls) {
  ::testing::internal::CaptureStdout();
  print_ast(ls);
  return ::testing::internal::GetCapturedStdout();
}

TEST(ImprimirAst, Programas) {
  struct caso {
    std::string texto;
    std::string salida;
  };
  const caso casos[] = {
      {"", "FIN PROGRAMA\n\n"},
      {"REPITE(3) { SALIDA(1,ON); ESPERA(10); }", "REPITE(3) {\n  SALIDA(1,ON);\n  ESPERA(10);\n}\nFIN PROGRAMA\n\n"},
      {"REPITE(2) REPITE(3) SALIDA(1,ON);", "REPITE(2) REPITE(3) SALIDA(1,ON);\nFIN PROGRAMA\n\n"},
      // At indentation 2 a one-statement body follows with its own indentation.
      {"REPITE(1) { SI ENTRADA(2,OFF) MOTOR(1,DERECHA); ESPERA(0); }",
       "REPITE(1) {\n  IF ENTRADA(2,OFF)   MOTOR(1,DERECHA);\n  ESPERA(0);\n}\nFIN PROGRAMA\n\n"},
      // Braces go by the number of statements, not by the source.
      {"SI ENTRADA(8,ON) { SALIDA(2,OFF); }", "IF ENTRADA(8,ON) SALIDA(2,OFF);\nFIN PROGRAMA\n\n"},
      {"REPITE(5) { }", "REPITE(5) (null)\nFIN PROGRAMA\n\n"},
      {"MOTOR(3,OFF); MOTOR(4,IZQUIERDA);", "MOTOR(3,OFF);\nMOTOR(4,IZQUIERDA);\nFIN PROGRAMA\n\n"},
      {"REPITE(2) {\n SI ENTRADA(1,ON) {\n  SALIDA(1,ON);\n  SALIDA(2,ON);\n }\n ESPERA(1);\n}",
       "REPITE(2) {\n  IF ENTRADA(1,ON) {\n    SALIDA(1,ON);\n    SALIDA(2,ON);\n  }\n  ESPERA(1);\n}\n"
       "FIN PROGRAMA\n\n"},
      // A missing body statement prints nothing, not even a line end.
      {"REPITE(3)", "REPITE(3) FIN PROGRAMA\n\n"},
  };
  for (const caso& c : casos) {
    SCOPED_TRACE(::testing::PrintToString(c.texto));
    int error = 0;
    arbol_ptr arbol = analizar_texto(c.texto, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(listado(arbol.get()), c.salida);
  }
}

TEST(ImprimirAst, MarcasDeNulo) {
  smotor motor{2, 1, static_cast<tident_mot>(7)};
  sentencias n7{static_cast<tsentencia>(9), &motor, nullptr};
  sentencias n6{s_motor, &motor, &n7};
  sif sin_condicion{nullptr, 1, nullptr};
  sentencias n5{s_if, &sin_condicion, &n6};
  sentencias n4{s_repite, nullptr, &n5};
  sentencias n3{s_if, nullptr, &n4};
  sentencias n2{s_motor, nullptr, &n3};
  sentencias n1{s_espera, nullptr, &n2};
  sentencias n0{s_salida, nullptr, &n1};
  EXPECT_EQ(listado(&n0),
            "SALIDA(null\nESPERA(null\nMOTOR(null\nIF (null)\nREPITE(null)\nIF NULL (null)\nMOTOR(2,);\n"
            "FIN PROGRAMA\n\n");
}

}  // namespace
