// The process's environment, changed from inside: the tests say what a port opens
// through INTVELKO_COM<n>, as a user does from the shell.
#pragma once

// Sets `nombre` to `valor` for this process and the programs it starts.
void fijar_entorno(const char* nombre, const char* valor);
