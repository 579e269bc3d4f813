#include "lang/sem_errores.h"

#include <iterator>

#include "platform/mensaje_error.h"

namespace {

const char* const sem_error[] = {
    "Sentencia ENTRADA: Numero de entrada incorrecto",
    "Sentencia MOTOR: Numero de motor incorrecto",
    "Sentencia SALIDA: Numero de salida incorrecta",
};
static_assert(std::size(sem_error) == e_salida_inexistente, "one message per error number");

}  // namespace

const char* mensaje_sem(std::int16_t codigo) { return mensaje_error(sem_error, codigo); }
