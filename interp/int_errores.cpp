#include "interp/int_errores.h"

#include "platform/mensaje_error.h"

constexpr const char* int_error[] = {
    "ERROR INTERNO!! Puntero a Null",
    "RESET de la placa VELKO",
    "Programa interrumpido por usuario",
    "Se acabó el tiempo de la placa",
};

const char* mensaje_int(std::int16_t codigo) { return mensaje_error<e_tiempo_agotado>(int_error, codigo); }
