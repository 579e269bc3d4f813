// Runs the built intvelko on a pseudo-terminal, as a user at a keyboard would: a
// chosen environment and working folder, keys typed, the screen read back with or
// without its colour sequences, and the exit status.
#pragma once

#include <termios.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "apoyo/temporal.h"
#include "tests/programa_observado.h"

// How the program is started on its terminal.
enum class arranque_en_terminal {
  directo,  // the program leads the terminal's session, as a login would run it
  // As a job of a small shell with job control: the job has the terminal; when it
  // stops, the shell takes the terminal back, prints trabajo_detenido and reads a
  // line; "fg" gives the job the terminal again and continues it. The shell ends with
  // the job's status.
  trabajo_sin_tocar_modos,  // the shell leaves the terminal's modes as the job left them
  trabajo_con_modos_propios,  // on a stop the shell sets its own modes, modos_de_partida
};

// What the job-control shell prints when its job has stopped.
constexpr const char* trabajo_detenido = "\r\n[detenido]\r\n";

struct opciones_programa {
  std::vector<std::string> argumentos;  // after the program's own name
  // INTVELKO_COM1 .. INTVELKO_COM4, always set: a test never reaches a real device.
  std::array<std::string, 4> com = {"sim:apagada", "sim:apagada", "sim:apagada", "sim:apagada"};
  bool sin_color = false;  // set NO_COLOR
  std::string programa;    // the executable; empty for intvelko
  // More variables, NAME=value, in place of the inherited ones and of TERM=xterm.
  std::vector<std::string> entorno;
  arranque_en_terminal arranque = arranque_en_terminal::directo;
};

// The screen without ANSI escape sequences.
std::string quitar_colores(std::string_view crudo);

// The last colour (SGR) sequence in the output, such as "\033[0m"; empty when there is none.
std::string ultimo_color(std::string_view crudo);

// The modes the program's terminal starts in: canonical with echo, as a shell leaves them.
termios modos_de_partida();

class terminal final : public programa_observado {
 public:
  // Starts the program in `carpeta`; false when the pseudo-terminal or the program cannot start.
  bool arrancar(const opciones_programa& opciones, const std::filesystem::path& carpeta);

  // Keys as typed on the keyboard.
  void escribir(std::string_view teclas);
  // A line typed and ENTER.
  void linea(std::string_view texto);
  // Control-D at the start of a line: the end of standard input.
  void fin_entrada();

  // The screen without its colour sequences; `esperar` searches it.
  std::string pantalla() const { return quitar_colores(crudo_); }

 private:
  std::string buscable() const override { return pantalla(); }
};
