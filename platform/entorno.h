// The process's environment: a value read as a user's shell leaves it, and a value
// changed from inside (the tests say what a port opens through INTVELKO_COM<n>, as a
// user does from the shell).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// `valor` without what cmd's habits add around it: blanks (spaces and tabs) on either
// side, and one pair of double quotes around the whole, with the blanks inside them.
// `set INTVELKO_COM1=sim ` and `set INTVELKO_COM1="sim"` both give `sim`.
std::string valor_limpio(std::string_view valor);

// The variable `nombre` as valor_limpio leaves it; nothing when it is not set.
std::optional<std::string> leer_entorno(const char* nombre);

// Sets `nombre` to `valor` for this process and the programs it starts.
void fijar_entorno(const char* nombre, const char* valor);
