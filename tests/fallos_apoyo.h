// What the fault and misuse cases need beyond the terminal harness: a minimal board
// played on a pseudo-terminal pair, the program run without a terminal (standard
// input a pipe or /dev/null, optionally as an unprivileged user), and what /proc
// tells of a running process.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/par_pty.h"
#include "tests/terminal.h"

// A pseudo-terminal pair: the program opens the slave as its serial device, and the
// test plays on the master a server that answers each alive query 0x44 with 0x4A,
// each read command 0x41 with port C's input level and 0 elsewhere, and takes and
// drops the header and data bytes of each write command 0x42. It misbehaves on
// demand: a read left unanswered, a stray byte ahead of a reply, or a far end that
// stops taking bytes.
class placa_pty {
 public:
  placa_pty();
  ~placa_pty();
  placa_pty(const placa_pty&) = delete;
  placa_pty& operator=(const placa_pty&) = delete;

  bool lista() const { return par_.listo() && par_.maestro() >= 0; }
  const std::string& ruta() const { return par_.ruta_esclavo(); }

  // Starts answering from a thread of its own.
  void empezar();
  // Stops answering and closes the master: for the program the device disappears.
  void desconectar();

  // The level of the eight input pins that port C reads (active low; FF: all released).
  void fijar_entradas(std::uint8_t nivel) { entradas_ = nivel; }
  // The next `n` read commands get no answer.
  void perder_lecturas(unsigned n) { lecturas_perdidas_ = n; }
  // The replies to the next `n` read commands come with the byte `valor` beside them:
  // ahead of the reply or behind it, `separacion` apart (0: in the same write).
  enum class lado { delante, detras };
  void byte_de_mas(unsigned n, std::uint8_t valor, lado l, std::chrono::milliseconds separacion) {
    byte_de_mas_ = valor;
    detras_ = l == lado::detras;
    separacion_ms_ = static_cast<unsigned>(separacion.count());
    lecturas_con_byte_de_mas_ = n;
  }
  // Stops reading what the program sends, so that the line's queue fills, while a
  // steady stream of 0x4A keeps every alive query answered.
  void dejar_de_leer() { atascada_ = true; }
  // The bytes sent to it and not yet read: they stay put once it stops reading.
  int pendientes() const;

  unsigned consultas() const { return consultas_; }
  unsigned escrituras() const { return escrituras_; }
  unsigned lecturas() const { return lecturas_; }
  // Waits until `n` write commands have come in; false when they have not within `plazo`.
  bool esperar_escrituras(unsigned n, std::chrono::milliseconds plazo = plazo_generoso) const;

 private:
  void servir();

  par_pty par_;
  int parar_ = -1;  // eventfd that wakes the thread to stop
  std::thread hilo_;
  std::atomic<unsigned> consultas_{0};
  std::atomic<unsigned> escrituras_{0};
  std::atomic<unsigned> lecturas_{0};
  std::atomic<std::uint8_t> entradas_{0xFF};
  std::atomic<unsigned> lecturas_perdidas_{0};
  std::atomic<unsigned> lecturas_con_byte_de_mas_{0};
  std::atomic<std::uint8_t> byte_de_mas_{0};
  std::atomic<bool> detras_{false};
  std::atomic<unsigned> separacion_ms_{0};
  std::atomic<bool> atascada_{false};
};

// User plus system CPU time a process has used, from /proc/<pid>/stat; nothing when unreadable.
std::optional<std::chrono::milliseconds> tiempo_cpu(pid_t pid);

// Resident memory (VmRSS of /proc/<pid>/status) in KiB; nothing when unreadable.
std::optional<long> memoria_residente_kib(pid_t pid);

// The path of the terminal on a process's standard input (its /proc fd 0 link).
std::string terminal_de(pid_t pid);

// Where the process's main thread sleeps in the kernel (its /proc wchan: "do_sys_poll",
// "futex_wait_queue", ...); empty while it runs or when unreadable.
std::string espera_del_hilo_principal(pid_t pid);

// How many times `buscado` occurs in `texto`, overlaps not counted.
std::size_t veces(std::string_view texto, std::string_view buscado);

enum class entrada_hijo { tuberia, dev_null };

struct opciones_sin_terminal {
  std::vector<std::string> argumentos;  // after the program's own name
  std::array<std::string, 4> com = {"sim:apagada", "sim:apagada", "sim:apagada", "sim:apagada"};
  entrada_hijo entrada = entrada_hijo::tuberia;
  // Run as this user and group (after dropping every supplementary group); nothing keeps the caller's.
  std::optional<uid_t> usuario;
  std::optional<gid_t> grupo;
  // The program to run; empty: the one built.
  std::string programa;
};

// For a run as another user, who may not reach the build folder (a clone in a folder
// of mode 0700): a copy of the built program in `carpeta`, which is opened to everyone
// for reading and entering. Gives the copy's path in `programa` and an empty string, or
// why that user cannot run it there.
std::string copia_para_usuario(const std::filesystem::path& carpeta, uid_t usuario, gid_t grupo,
                               std::string& programa);

// The program with standard input a pipe the test writes (or /dev/null) and standard
// output and error a pipe the test reads: no terminal anywhere.
class proceso_sin_terminal final : public programa_observado {
 public:
  ~proceso_sin_terminal() override;

  bool arrancar(const opciones_sin_terminal& o, const std::filesystem::path& carpeta);

  void escribir(std::string_view texto);
  // Closes the writing end of standard input: the program sees its end.
  void cerrar_entrada();

  const std::string& salida() const { return crudo_; }

 private:
  int entrada_ = -1;
};

// intvelko on a terminal, run on `prog.vlk` of a folder of the test's own against a
// board played on a pseudo-terminal; the test sets the board up before `arrancar`.
struct corrida_pty {
  carpeta_temporal carpeta;
  placa_pty placa;
  terminal term;

  // Writes the program, starts the board answering and the program on it, with
  // `argumentos` and more variables (NAME=value) in its environment.
  ::testing::AssertionResult arrancar(const std::string& programa,
                                      std::vector<std::string> argumentos = {"-com1", "prog.vlk"},
                                      std::vector<std::string> entorno = {});
};
