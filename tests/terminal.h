// Runs the built intvelko on a pseudo-terminal, as a user at a keyboard would: a
// chosen environment and working folder, keys typed, the screen read back with or
// without its colour sequences, and the exit status.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace std::chrono_literals;

// Generous: the suite runs many of these at once, some under sanitizers.
constexpr std::chrono::milliseconds plazo_generoso = 30s;

struct opciones_programa {
  std::vector<std::string> argumentos;  // after the program's own name
  // INTVELKO_COM1 .. INTVELKO_COM4, always set: a test never reaches a real device.
  std::array<std::string, 4> com = {"sim:apagada", "sim:apagada", "sim:apagada", "sim:apagada"};
  bool sin_color = false;  // set NO_COLOR
};

// A temporary working folder, removed with everything in it.
class carpeta_temporal {
 public:
  carpeta_temporal();
  ~carpeta_temporal();
  carpeta_temporal(const carpeta_temporal&) = delete;
  carpeta_temporal& operator=(const carpeta_temporal&) = delete;

  const std::filesystem::path& ruta() const { return ruta_; }
  // Writes a file in the folder and returns its full path.
  std::string escribir(const std::string& nombre, std::string_view contenido) const;

 private:
  std::filesystem::path ruta_;
};

// The screen without ANSI escape sequences.
std::string quitar_colores(std::string_view crudo);

class terminal {
 public:
  terminal() = default;
  ~terminal();
  terminal(const terminal&) = delete;
  terminal& operator=(const terminal&) = delete;

  // Starts the program in `carpeta`; false when the pseudo-terminal or the program cannot start.
  bool arrancar(const opciones_programa& opciones, const std::filesystem::path& carpeta);

  // Keys as typed on the keyboard.
  void escribir(std::string_view teclas);
  // A line typed and ENTER.
  void linea(std::string_view texto);
  // Control-D at the start of a line: the end of standard input.
  void fin_entrada();

  // Waits until `texto` shows on the screen (colours stripped) after the previous
  // match, and moves past it. False when it has not shown within `plazo` or the program ended without it.
  bool esperar(std::string_view texto, std::chrono::milliseconds plazo = plazo_generoso);

  // Waits for the program to end; its exit status, or nothing when it is still running after `plazo`.
  std::optional<int> esperar_fin(std::chrono::milliseconds plazo = plazo_generoso);

  // Reads what the program has written for `tiempo`.
  void leer_durante(std::chrono::milliseconds tiempo);

  std::string pantalla() const { return quitar_colores(crudo_); }
  const std::string& cruda() const { return crudo_; }
  pid_t pid() const { return pid_; }

 private:
  // Reads what is there, waiting at most `espera`; false once the program's side is closed.
  bool leer(std::chrono::milliseconds espera);

  int maestro_ = -1;
  pid_t pid_ = -1;
  bool terminado_ = false;
  int estado_ = 0;
  std::string crudo_;
  std::size_t cursor_ = 0;  // in the stripped screen
};
