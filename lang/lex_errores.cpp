#include "lang/lex_errores.h"

#include <iterator>

#include "platform/mensaje_error.h"

namespace {

const char* const lex_error[] = {"Error de lectura del fichero"};
static_assert(std::size(lex_error) == e_lectura_fichero, "one message per error number");

}  // namespace

const char* mensaje_lex(std::int16_t codigo) { return mensaje_error(lex_error, codigo); }
