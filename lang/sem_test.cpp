#include "lang/sem.h"

#include <gtest/gtest.h>

#include <string>

#include "lang/fuente_prueba.h"

namespace {

constexpr const char* mensaje_entrada = "Sentencia ENTRADA: Numero de entrada incorrecto";
constexpr const char* mensaje_motor = "Sentencia MOTOR: Numero de motor incorrecto";
constexpr const char* mensaje_salida = "Sentencia SALIDA: Numero de salida incorrecta";

TEST(Sem, Rangos) {
  struct caso {
    std::string texto;
    int numero;  // 0: the check passes
    int linea;
    const char* mensaje;
  };
  const caso casos[] = {
      {"", 0, 0, nullptr},
      {"SALIDA(1,ON); SALIDA(8,ON); MOTOR(1,OFF); MOTOR(4,OFF); SI ENTRADA(1,ON) ESPERA(0);\n"
       "SI ENTRADA(8,OFF) ESPERA(999); REPITE(0) { } REPITE(999) SALIDA(2,OFF);",
       0, 0, nullptr},
      {"SALIDA(0,ON);", 3, 1, mensaje_salida},
      {"\nSALIDA(9,OFF);", 3, 2, mensaje_salida},
      {"MOTOR(5,DERECHA);", 2, 1, mensaje_motor},
      {"MOTOR(0,OFF);", 2, 1, mensaje_motor},
      {"MOTOR(999,IZQUIERDA);", 2, 1, mensaje_motor},
      {"SI ENTRADA(9,ON) SALIDA(1,ON);", 1, 1, mensaje_entrada},
      // The condition has the header's line, even when the body ends lines later.
      {"\nSI ENTRADA(0,OFF) {\n  SALIDA(1,ON);\n}\n", 1, 2, mensaje_entrada},
      // The condition comes before the body.
      {"SI ENTRADA(9,ON) SALIDA(0,ON);", 1, 1, mensaje_entrada},
      // Deep in bodies, with the line of its own statement.
      {"REPITE(2) {\n  SI ENTRADA(1,ON) {\n    REPITE(3)\n      MOTOR(7,OFF);\n  }\n}", 2, 4, mensaje_motor},
      // The first in the text, not the first met at a shallower level.
      {"REPITE(2) {\n SALIDA(9,ON);\n}\nMOTOR(9,OFF);", 3, 2, mensaje_salida},
      {"MOTOR(9,OFF);\nREPITE(2) SALIDA(9,ON);", 2, 1, mensaje_motor},
      // A body missing its statement is passed over.
      {"REPITE(3)", 0, 0, nullptr},
      {"SI ENTRADA(1,ON) }", 0, 0, nullptr},
  };
  for (const caso& c : casos) {
    SCOPED_TRACE(::testing::PrintToString(c.texto));
    int error = 0;
    arbol_ptr arbol = analizar_texto(c.texto, &error);
    ASSERT_EQ(error, 0);
    error = -1;
    verificar_ast(arbol.get(), &error);
    EXPECT_EQ(error, c.numero ? 1 : 0);
    if (c.numero) {
      EXPECT_EQ(get_num_sem_error(), c.numero);
      EXPECT_EQ(get_sem_linea_error(), c.linea);
      EXPECT_STREQ(getsem_error(), c.mensaje);
    }
  }
}

// A passing check clears only the caller's flag: the last failure stays readable.
TEST(Sem, EstadoTrasUnaComprobacionCorrecta) {
  int error = 0;
  arbol_ptr malo = analizar_texto("\n\nMOTOR(5,OFF);", &error);
  verificar_ast(malo.get(), &error);
  ASSERT_EQ(error, 1);
  arbol_ptr bueno = analizar_texto("MOTOR(1,OFF);", &error);
  verificar_ast(bueno.get(), &error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(get_num_sem_error(), 2);
  EXPECT_EQ(get_sem_linea_error(), 3);
  EXPECT_STREQ(getsem_error(), mensaje_motor);
}

// Null records and a null condition are passed over, and the walk goes on past them.
TEST(Sem, RegistrosNulos) {
  ssal fuera{9, 7, i_on};
  sentencias ultimo{s_salida, &fuera, nullptr};
  sif sin_condicion{nullptr, 6, nullptr};
  sentencias n5{s_if, &sin_condicion, &ultimo};
  sentencias n4{s_nula, nullptr, &n5};
  sentencias n3{s_repite, nullptr, &n4};
  sentencias n2{s_motor, nullptr, &n3};
  sentencias n1{s_salida, nullptr, &n2};
  sentencias n0{s_if, nullptr, &n1};
  int error = 0;
  verificar_ast(&n0, &error);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(get_num_sem_error(), 3);
  EXPECT_EQ(get_sem_linea_error(), 7);
}

}  // namespace
