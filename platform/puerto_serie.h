// The PC's serial ports as this system names and opens them: a device path through
// termios on Linux, COMn through the comm API on Windows. Both give a line that
// receives from its own thread and starts with DTR low.
#pragma once

#include <memory>
#include <string>

#include "platform/linea.h"

// What COMn (1 to 4) opens when nothing says otherwise: /dev/ttyS<n-1>, or COMn.
std::string puerto_pc(int n);

// Opens the serial device `nombre` and hands what it receives to `receptor`. On
// failure returns null and a one-line reason in `error`. A device that fails later,
// while open, gets one line on the console and the line goes silent.
std::unique_ptr<linea> abrir_linea_serie(const std::string& nombre, receptor_linea& receptor, std::string& error);
