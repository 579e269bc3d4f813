// The simulated board as a serial line: the emulated VELKO board runs in its own
// thread, paced to the wall clock, and the PC's bytes, BREAKs and DTR reach it
// through the bit-level wire model, as they would through a cable.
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
std::unique_ptr<linea> abrir_linea_sim(const std::string& opciones, const byte* imagen_cargada,
                                       receptor_linea& receptor, std::string& error,
                                       std::string* aviso = nullptr);
