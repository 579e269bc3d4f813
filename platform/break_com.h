// What one read of a Windows serial port delivers, with the error flags that
// ClearCommError gave after it: the bytes in order, and a BREAK when the port
// reported one. Kept apart from the port so that it can be checked without one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/linea.h"

// Hands every byte of `datos` to `receptor`, in order. With `hubo_break`, the BREAK
// follows them, and a last zero byte, the one a UART delivers with a BREAK, is not
// handed on as data.
void entregar_lectura_com(const std::uint8_t* datos, std::size_t n, bool hubo_break, receptor_linea& receptor);
