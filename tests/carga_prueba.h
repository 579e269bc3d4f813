// What the end-to-end tests of velkocarga share: 68HC11 programs built with the
// Debian tools as a user builds them (m68hc11-as, m68hc11-ld, m68hc11-objcopy -O
// srec), and a fixture that runs velkocarga on a pseudo-terminal against the
// simulated board on COM1 with a trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apoyo/lector_traza.h"
#include "tests/terminal.h"

// Builds `fuente` (an assembly file) with the linker script `guion_ld` into `destino`
// (an S19 file), and its flat binary beside it (`destino` with ".bin"). True when
// every tool succeeded.
bool construir_s19(const std::filesystem::path& fuente, const std::filesystem::path& guion_ld,
                   const std::filesystem::path& destino);

// Writes `fuente` and a linker script for `origen` into `carpeta`, then builds
// `destino` from them.
bool ensamblar_s19(const std::filesystem::path& carpeta, const std::string& fuente, unsigned origen,
                   const std::filesystem::path& destino);

std::vector<std::uint8_t> leer_bytes(const std::filesystem::path& ruta);

// The values of one kind of event after the first "boot" event with `arranque`, in
// order: for "write" at `addr`, the values written there.
std::vector<long> escrito_tras_arranque(const std::vector<evento_traza>& eventos, long arranque, long addr);

class prueba_carga : public ::testing::Test {
 protected:
  void SetUp() override;

  std::string ruta_traza() const { return (carpeta.ruta() / "traza.jsonl").string(); }

  // COM1 is `sim:<opciones>,traza=...`.
  void arrancar(std::vector<std::string> argumentos, const std::string& opciones = "");

  // The exit status, or nothing when it is still running after a generous wait.
  std::optional<int> fin() { return term.esperar_fin(); }

  std::vector<evento_traza> eventos() const { return leer_traza(ruta_traza()); }

  // The lines of the screen that report a failure.
  std::vector<std::string> lineas_de_error() const;

  carpeta_temporal carpeta;
  terminal term;
};
