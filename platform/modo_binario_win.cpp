// Linked into each Windows program, not into the library: before main, standard input,
// output and error leave text mode, so that what the programs read and write is the
// same bytes as on Linux ("\n" stays "\n", Control-Z is a byte like any other).
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

struct modo_binario {
  modo_binario() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
  }
};
const modo_binario al_arrancar;

}  // namespace
