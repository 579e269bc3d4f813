#include "interp/int_errores.h"

#include <iterator>

#include "platform/mensaje_error.h"

namespace {

const char* const int_error[] = {
    "ERROR INTERNO!! Puntero a Null",
    "RESET de la placa VELKO",
    "Programa interrumpido por usuario",
};
static_assert(std::size(int_error) == e_parada_usuario, "one message per error number");

}  // namespace

const char* mensaje_int(std::int16_t codigo) { return mensaje_error(int_error, codigo); }
