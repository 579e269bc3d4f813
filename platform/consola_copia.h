// The console's copy (consola_copiar), shared by both systems' consoles: each tells
// it the colour chosen and the text written.
#pragma once

#include <cstdarg>

void consola_copia_color(int pc);
void consola_copia_texto(const char* formato, va_list args);
