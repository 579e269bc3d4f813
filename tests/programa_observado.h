// A started intvelko whose output a test reads: what it has written so far, a wait
// for a text or for its end, and its exit status. The pseudo-terminal and the run
// without a terminal differ only in how they start it and in what they search.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace std::chrono_literals;

// Generous: the suite runs many of these at once, some under sanitizers.
constexpr std::chrono::milliseconds plazo_generoso = 30s;

// The program's own name and `argumentos`, as execve takes them (pointing into `guardados`).
std::vector<char*> argv_programa(const std::vector<std::string>& argumentos, std::vector<std::string>& guardados);

// The test's environment with INTVELKO_COM1..4 set to `com` (a test never reaches a
// real device), NO_COLOR set when `sin_color`, and `extra` added.
std::vector<std::string> entorno_programa(const std::array<std::string, 4>& com, bool sin_color,
                                          const std::vector<std::string>& extra = {});
std::vector<char*> punteros(std::vector<std::string>& textos);

class programa_observado {
 public:
  programa_observado() = default;
  virtual ~programa_observado();
  programa_observado(const programa_observado&) = delete;
  programa_observado& operator=(const programa_observado&) = delete;

  // Waits until `texto` shows in the output after the previous match, and moves past
  // it. False when it has not shown within `plazo` or the program ended without it.
  bool esperar(std::string_view texto, std::chrono::milliseconds plazo = plazo_generoso);

  // Waits for the program to end; its exit status (128 + the signal for a signal),
  // or nothing when it is still running after `plazo`.
  std::optional<int> esperar_fin(std::chrono::milliseconds plazo = plazo_generoso);

  // Reads what the program writes for `tiempo`.
  void leer_durante(std::chrono::milliseconds tiempo);

  const std::string& cruda() const { return crudo_; }
  pid_t pid() const { return pid_; }

 protected:
  // What `esperar` searches: the output as written, unless a kind says otherwise.
  virtual std::string buscable() const { return crudo_; }

  // Reads what is there, waiting at most `espera`; false once the program's side is closed.
  bool leer(std::chrono::milliseconds espera);

  pid_t pid_ = -1;
  int extremo_ = -1;  // our end of the program's output (for a terminal, of its keyboard too), non-blocking
  bool terminado_ = false;
  int estado_ = 0;
  std::string crudo_;
  std::size_t cursor_ = 0;  // in what `buscable` gives
};
