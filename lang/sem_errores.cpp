#include "lang/sem_errores.h"

#include "platform/mensaje_error.h"

constexpr const char* sem_error[] = {
    "Sentencia ENTRADA: Numero de entrada incorrecto",
    "Sentencia MOTOR: Numero de motor incorrecto",
    "Sentencia SALIDA: Numero de salida incorrecta",
};

const char* mensaje_sem(std::int16_t codigo) { return mensaje_error<e_salida_inexistente>(sem_error, codigo); }
