// The text console: PC colour numbers, console output and standard output.
// Both go to standard output, in order; texts are written exactly as given, each
// call's text in one piece.
#pragma once

// Selects the PC text colour (0 to 15) for the console output that follows.
// Colours are ANSI sequences, only on a terminal that can show them (TERM is not
// "dumb") and when NO_COLOR is unset or empty; 7 resets.
void color(int pc);

// Formatted output to the console.
void consola_printf(const char* formato, ...) __attribute__((format(printf, 1, 2)));

// Formatted output to standard output (the interpreter's waiting prompts).
void salida_printf(const char* formato, ...) __attribute__((format(printf, 1, 2)));

// A copy of everything written, as written, with the PC colour it is in (whether
// the terminal shows colours or not): for a second view of the console. It runs in
// the writer's thread; null stops it. `consola_eco` gives it what the terminal
// echoed by itself (a line typed at a prompt).
using copia_consola = void (*)(int color, const char* texto, unsigned largo);
void consola_copiar(copia_consola c);
void consola_eco(const char* texto);

// Formatted output to standard error (a program's usage and load messages), after
// what standard output holds.
void error_printf(const char* formato, ...) __attribute__((format(printf, 1, 2)));

// A line from another thread than the one that runs the program (the simulated
// board's): written whole under the console's lock, on a line of its own (after a line
// end when the console stands mid-line), in PC colour `pc`, the colour in use given
// back after it.
void consola_aviso(int pc, const char* texto);

// Decides again whether colours are used (tests that swap standard output).
void consola_reiniciar();

// Before the program leaves the terminal: what is pending goes out, and the
// terminal's own colour comes back if another one is in use.
void consola_devolver();

// From a signal handler, with async-signal-safe calls only: the terminal's own
// colour, whatever the stream still holds; and back to the colour in use.
void consola_color_normal_urgente() noexcept;
void consola_color_vigente_urgente() noexcept;
