// VELKOCARGA: puts a 68HC11 program of the user's own, read from an S19 file, on the
// VELKO board: into internal RAM through the bootstrap download, or into the EEPROM
// through the server program, read back and compared, and starts it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "s19/s19.h"
#include "s19/s19util.h"

// Exit statuses.
enum : int { salida_ok = 0, salida_fallo = 1, salida_uso = 2 };

struct parametros_carga {
  std::int16_t puerto = 0;  // 1 to 4
  std::string fichero;
  std::string nombre;       // the file name as the reader completes it
  bool arrancar = true;     // start an EEPROM program once written
  long segundos = -1;       // how long the simulated board keeps running; -1: until a key
};

// The command line. 1: go on with `p`; 0: stop with `*estado` (help given, or a
// bad command line reported in one line).
int analiza_parametros_carga(int argc, char** argv, parametros_carga& p, int* estado);

// The whole program; gives the exit status.
int velkocarga(int argc, char** argv);

// Shared by the two loads.
void error_carga(const char* formato, ...) __attribute__((format(printf, 1, 2)));
bool abrir_puerto_carga(const parametros_carga& p);
// The program runs: on the simulated board, keep it running until a key or the
// time given; with a real device, leave at once. Closes the port.
int programa_en_marcha(const parametros_carga& p);

// An EEPROM program (its class decided): written, read back, compared, started.
int cargar_en_eeprom(const parametros_carga& p, S19 programa, int ov);

// $B600 to $B7FF, one entry an address.
using imagen_eeprom = std::array<byte, tam_eeprom>;

// With the server program answering: writes the places of `imagen` that `ocupado`
// marks, each with its echo check, then reads them back and compares. False, with
// the failing address reported, at the first fault.
bool grabar_eeprom(const imagen_eeprom& imagen, const imagen_eeprom& ocupado);
