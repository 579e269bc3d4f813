// Decoding of a serial device's input stream read with PARMRK on: marked BREAKs
// and bytes with a framing or parity error are told apart from ordinary data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/linea.h"

// `\377 \377` is a data byte 0xFF, `\377 \0 \0` a BREAK, `\377 \0 c` the byte c
// received with a framing or parity error (handed on like any byte). A mark may be
// split between two reads, so the decoder keeps where it stands.
struct decodificador_parmrk {
  enum estado_marca : std::uint8_t { e_normal, e_ff, e_ff_00 } estado = e_normal;
};

// Hands every byte and BREAK of `datos` to `receptor`, in order.
void decodificar_parmrk(decodificador_parmrk& d, const std::uint8_t* datos, std::size_t n,
                        receptor_linea& receptor);
