#include "lang/sin_errores.h"

#include "platform/mensaje_error.h"

constexpr const char* sin_error[] = {
    "Error lexico",
    "No hay memoria suficiente",
    "Instruccion desconocida",
    "Se esperaba '('",
    "Sentencia SALIDA: Argumento erroneo",
    "Sentencia SALIDA: Se esperaba ','",
    "Sentencia SALIDA: Se esperaba ')'",
    "Sentencia SALIDA: Se esperaba ';'",
    "Sentencia ESPERA: Se esperaba '('",
    "Sentencia ESPERA: Argumento erroneo",
    "Sentencia ESPERA: Se esperaba ')'",
    "Sentencia ESPERA: Se esperaba ';'",
    "Sentencia MOTOR: Se esperaba '('",
    "Sentencia MOTOR: Argumento erroneo",
    "Sentencia MOTOR: Se esperaba ','",
    "Sentencia MOTOR: Se esperaba ')'",
    "Sentencia MOTOR: Se esperaba ';'",
    "Sentencia IF: No hay condicion",
    "Sentencia ENTRADA: Se esperaba '('",
    "Sentencia ENTRADA: Argumento erroneo",
    "Sentencia ENTRADA: Se esperaba ','",
    "Sentencia ENTRADA: Se esperaba ')'",
    "Blocke no finalizado, se esperaba '{'",
    "Sentencia REPITE: Se esperaba '('",
    "Sentencia REPITE: Argumento erroneo",
    "Sentencia REPITE: Se esperaba ')'",
};

const char* mensaje_sin(std::int16_t codigo) { return mensaje_error<e_repite_cierra_par>(sin_error, codigo); }
