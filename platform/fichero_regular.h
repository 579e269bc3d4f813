// The files the programs read (programs, worlds, scenarios, S19 images) are opened
// here, and only when they are regular files: a FIFO, a terminal or a device named as
// one is refused at once, never waited on (opening a FIFO waits for a writer) nor read
// without end.
#pragma once

#include <cstddef>
#include <string>

// A descriptor open for reading on `ruta` (close-on-exec, blocking reads), or -1 with
// `motivo` saying why: the system's reason, or that it is no regular file.
int abrir_fichero_regular(const char* ruta, std::string& motivo);

enum class lectura_fichero { leido, no_abre, no_lee, demasiado_grande };

// The whole of the regular file `ruta` into `texto`; more than `maximo` bytes is
// demasiado_grande. On failure `motivo` says why.
lectura_fichero leer_fichero_regular(const std::string& ruta, std::size_t maximo, std::string& texto,
                                     std::string& motivo);

// What a refused file that is not regular is told by.
inline constexpr const char* motivo_no_regular = "no es un fichero regular";
