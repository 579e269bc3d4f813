#include "platform/modo_entrada.h"

using namespace bit_entrada_consola;

namespace {

std::uint32_t sin_edicion_rapida(std::uint32_t m) { return (m | extendidas) & ~edicion_rapida; }

}  // namespace

std::uint32_t modo_teclas(std::uint32_t original) {
  return sin_edicion_rapida((original | procesada) & ~(linea | eco));
}

std::uint32_t modo_linea(std::uint32_t original) { return sin_edicion_rapida(original | linea | eco | procesada); }
