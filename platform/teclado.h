// The keyboard: the controlling terminal on standard input. From teclado_iniciar on
// it is in non-canonical mode without echo, so that every key test sees keys in
// every phase; only a line read is canonical with echo. It is given back as it was,
// in its own colour, at exit, on SIGINT, SIGTERM, SIGHUP and SIGQUIT, and while the
// program is stopped (Control-Z); on continuing, the phase's mode is taken back.
#pragma once

#include <cstddef>

// No key can ever come: there is no terminal, or its input has ended.
constexpr int sin_tecla = -1;
// A wait for a key ended by teclado_despertar, not by a key.
constexpr int tecla_despierta = -2;

// Puts the terminal in key mode and installs the exit and signal handlers that give
// it back. `al_terminar` runs from the signal handler too, so it must be
// async-signal-safe.
void teclado_iniciar(void (*al_terminar)() = nullptr);

// Gives the terminal back as it was; from then on no key is waiting, until
// teclado_iniciar again.
void teclado_devolver();

// 1 when a key is waiting, else 0. Without a terminal no key is ever waiting.
int tecla_esperando();

// Reads one key without echo, waiting for it; sin_tecla when none can come, and
// tecla_despierta when teclado_despertar ended the wait.
int leer_tecla();

// From any thread: ends the current (or the next) wait of leer_tecla or leer_linea,
// for a caller that has something else to look at besides the keyboard. A wake that
// finds no waiter is kept for the next wait.
void teclado_despertar();

// Whether teclado_despertar can end a line read (not on every system's console).
bool teclado_linea_despertable();

// Whether a key can come at all: there is a terminal and its input has not ended.
bool teclado_abierto();

// While it lives the program waits for a person in a loop of short waits of its own
// (a key, polled): the clock then runs no faster than the wall. Without a terminal
// nobody can answer, and it does nothing.
class espera_persona {
 public:
  espera_persona();
  ~espera_persona();
  espera_persona(const espera_persona&) = delete;
  espera_persona& operator=(const espera_persona&) = delete;

 private:
  bool activa_;
};

// Discards the keys still pending and makes the terminal canonical with echo for the
// next leer_linea. Called before a prompt is shown, it keeps what is typed after the
// prompt shows; leer_linea does it itself when it was not done.
void teclado_preparar_linea();

// Reads one line of standard input into `buf` without its line feed, keeping at most
// `tam` - 1 characters and dropping the rest of a longer line, then puts the terminal
// back in key mode. Returns the length; at the end of input with nothing read the
// buffer is empty. With `despertada`, a wake ends the read too: it is set, the buffer
// is empty, and what was typed of the line so far is dropped.
std::size_t leer_linea(char* buf, std::size_t tam, bool* despertada = nullptr);
