// A line on a serial device through termios: 8N1 raw, any rate, BREAKs detected
// in the input, DTR driven by the program, the device held for exclusive use and
// its settings given back on close.
#pragma once

#include <memory>
#include <string>

#include "platform/linea.h"

// Opens `ruta`, hands what it receives to `receptor` from the line's own thread,
// and leaves DTR low. On failure returns null and a one-line reason in `error`.
// A device that fails later, while open, gets one line on the console and the
// line goes silent.
std::unique_ptr<linea> abrir_linea_termios(const std::string& ruta, receptor_linea& receptor, std::string& error);
