#include "lang/lex_errores.h"

#include "platform/mensaje_error.h"

constexpr const char* lex_error[] = {"Error de lectura del fichero"};

const char* mensaje_lex(std::int16_t codigo) { return mensaje_error<e_lectura_fichero>(lex_error, codigo); }
