// The keyboard: the controlling terminal on standard input. While a robot program
// runs it is in non-canonical mode without echo; it is restored before every
// prompt, at exit and on SIGINT, SIGTERM and SIGHUP.
#pragma once

#include <cstddef>

// No key can ever come: there is no terminal, or its input has ended.
constexpr int sin_tecla = -1;

// Installs the exit and signal handlers that restore the terminal. `al_terminar`
// runs from the signal handler too, so it must be async-signal-safe.
void teclado_iniciar(void (*al_terminar)() = nullptr);

// Non-canonical mode without echo (true) or the terminal's own settings (false).
void teclado_modo_programa(bool activo);

// 1 when a key is waiting, else 0. Without a terminal no key is ever waiting.
int tecla_esperando();

// Reads one key without echo, waiting for it; sin_tecla when none can come.
int leer_tecla();

// Reads one line of standard input into `buf` without its line feed, keeping at most
// `tam` - 1 characters and dropping the rest of a longer line. Returns the length;
// at the end of input with nothing read the buffer is empty.
std::size_t leer_linea(char* buf, std::size_t tam);
