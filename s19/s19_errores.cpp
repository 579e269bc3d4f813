#include "s19/s19_errores.h"

#include <iterator>

#include "platform/mensaje_error.h"

namespace {

const ranura_mensaje error_s19[] = {
    "Archivo no encontrado o error al abrir el archivo",
    "-----------------------------",
    "No se puede leer el fichero",
    "Fichero no está en formato .S19",
    "Checksum erróneo",
    "No hay memoria suficiente",
    "Conflicto con las directivas ORG",
    "",
};
static_assert(std::size(error_s19) == e_s19_libre, "one message per error number");

}  // namespace

const char* mensaje_s19(std::int16_t codigo) { return mensaje_error(error_s19, codigo); }
