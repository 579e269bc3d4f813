// Inside platform/: how each system puts one whole formatted text on standard output
// or standard error. The formatting is shared (consola_formato.cpp); the writing is
// the system's (consola.cpp, consola_win.cpp).
#pragma once

#include <cstddef>

enum class flujo_consola { salida, error };

// Writes the `n` bytes of `texto` to `f` in one piece, after whatever standard output
// still holds, and flushes them.
void consola_escribir(flujo_consola f, const char* texto, std::size_t n);
