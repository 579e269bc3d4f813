// A pseudo-terminal pair for a test: the test plays the master side, the code under
// test opens the slave by its path (or is handed the slave, opened here). Both are
// closed when it goes; the master is never inherited by a program the test starts.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

class par_pty {
 public:
  // `con_esclavo`: the slave opened here too (not as the controlling terminal).
  explicit par_pty(bool con_esclavo = false);
  ~par_pty();
  par_pty(const par_pty&) = delete;
  par_pty& operator=(const par_pty&) = delete;

  // Whether the pair (and the slave, when asked) opened.
  bool listo() const { return listo_; }
  int maestro() const { return maestro_; }
  int esclavo() const { return esclavo_; }
  const std::string& ruta_esclavo() const { return ruta_; }

  // Writes all of `datos` on the master side; false when it could not.
  bool escribir(std::string_view datos);
  // What the master side receives until nothing more comes for `quieto_ms` (0: what
  // is there now).
  std::string leer_hasta_quieto(int quieto_ms = 100);
  // What the master side receives until `n` bytes have come or `plazo` passes.
  std::string leer(std::size_t n, std::chrono::milliseconds plazo = std::chrono::seconds(5));
  // Closes the master side: the slave's far end hangs up.
  void cerrar_maestro();

 private:
  int maestro_ = -1;
  int esclavo_ = -1;
  std::string ruta_;
  bool listo_ = false;
};
