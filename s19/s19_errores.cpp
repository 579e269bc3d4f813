#include "s19/s19_errores.h"

#include "platform/mensaje_error.h"

constexpr ranura_mensaje error_s19[] = {
    "Archivo no encontrado o error al abrir el archivo",
    "-----------------------------",
    "No se puede leer el fichero",
    "Fichero no está en formato .S19",
    "Checksum erróneo",
    "No hay memoria suficiente",
    "Conflicto con las directivas ORG",
    "",
};

const char* mensaje_s19(std::int16_t codigo) { return mensaje_error<e_s19_libre>(error_s19, codigo); }
