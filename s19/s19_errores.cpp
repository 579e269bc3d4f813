#include "s19/s19_errores.h"

#include <iterator>

#include "platform/mensaje_error.h"

namespace {

constexpr int largo_mensaje = 80;

// Fixed 80-character slots; the rest of each slot is zero.
const char error_s19[][largo_mensaje] = {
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
