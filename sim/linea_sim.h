// The simulated board as a serial line: the emulated VELKO board, whose bytes, BREAKs
// and DTR reach it through the bit-level wire model, as they would through a cable.
//
// Made the process's clock, the board runs only while the program waits, in the
// program's own thread, exactly up to the moment waited for, and stops at every frame
// or BREAK it hands over, so that a run is a function of its program, options and
// world; the pace (velocidad=) only spreads the board's time over the wall's. While
// the program is blocked on the keyboard, and on a line that is not the process's
// clock, the board runs in its own thread at its pace.
#pragma once

#include <memory>
#include <string>

#include "platform/linea.h"
#include "platform/tipos.h"

// `opciones`: what follows "sim:" in the port setting (empty for plain "sim").
// `imagen_cargada`: the 256-byte program that the option "cargada" finds in RAM.
// On a bad option, scenario or file returns null, with the reason in `error`,
// before anything starts. With the option "panel", `aviso` (when given) receives the
// line that names the panel's address, or says why the board runs without one.
// `reloj_del_proceso`: the line installs itself as the process's clock until it closes.
std::unique_ptr<linea> abrir_linea_sim(const std::string& opciones, const byte* imagen_cargada,
                                       receptor_linea& receptor, std::string& error,
                                       std::string* aviso = nullptr, bool reloj_del_proceso = false);
