// The console's copy (consola_copiar), shared by both systems' consoles: each tells
// it the colour chosen and the text written.
#pragma once

#include <cstddef>

void consola_copia_color(int pc);
void consola_copia_texto(const char* texto, std::size_t n);
