// Random bytes from the system's own generator, for what must not be guessed (the
// panel's token) and for names nobody else picks (temporary files).
#pragma once

#include <cstddef>

// Fills `b` with `n` random bytes; false when the generator failed.
bool bytes_aleatorios(unsigned char* b, std::size_t n);
