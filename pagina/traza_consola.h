// The console's lines as the terminal shows them, for the page: a copy of what is
// written (platform/consola's), cut into lines, each a list of pieces in their PC
// colours, numbered from 1; the last 5000 are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr std::size_t traza_lineas_guardadas = 5000;

struct linea_traza {
  std::uint64_t n = 0;
  std::vector<std::pair<int, std::string>> partes;  // colour, text
};

// Starts copying the console (once; later calls do nothing).
void traza_consola_empezar();

// Takes a piece of console output, as the console's copy hands it.
void traza_consola_tomar(int color, const char* texto, std::size_t largo);

// The number of the newest whole line (0: none yet).
std::uint64_t traza_ultima();

// The lines after `desde` still kept, oldest first, at most `maximo`.
std::vector<linea_traza> traza_desde(std::uint64_t desde, std::size_t maximo = traza_lineas_guardadas);

// {"n": K, "partes": [{"c": 14, "t": "Linea 4: "}, ...]}
std::string linea_traza_json(const linea_traza& l);

// Text as a JSON string, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string cadena_json(const std::string& s);
