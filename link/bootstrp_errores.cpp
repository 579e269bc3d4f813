#include "link/bootstrp_errores.h"

#include "platform/mensaje_error.h"

constexpr ranura_mensaje errorload[] = {
    "",
    "La tarjeta QM6811 no responde",
    "Fallo en la transmisión",
    "No se recibe señal de BREAK",
    "El programa no es para la RAM interna",
    "El programa desborda los 256 bytes de la RAM interna",
    "",
    "",
};

const char* mensaje_bootstrp(std::int16_t codigo) { return mensaje_error<e_carga_libre_8>(errorload, codigo); }
