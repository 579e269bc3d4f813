// S19: reads a Motorola S-record file with 16-bit addresses (S1 records closed by
// S9) into a list of data records, with syntax, checksum and address-order checks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fichero_texto.h"
#include "platform/tipos.h"

struct registros1 {
  std::uint16_t tam;     // data bytes in the record, 0 to 37
  std::uint16_t dir;     // load address of the first data byte
  byte codigo[37];
  registros1* sig;
};

struct sfichs19 {
  std::uint16_t nbytes;
  std::uint16_t nreg;
  registros1* cabeza;
};
using S19 = sfichs19;

// `fich` is a caller's buffer with room for 4 more characters (".S19" may be appended).
int abrir_s19(char* fich, sfichs19* ss19, int modo);
void cerrar_s19(sfichs19 ss19);
int leerdir_s19(sfichs19 ss19, std::uint16_t nreg, std::uint16_t* dir);
int leercod_s19(sfichs19 ss19, std::uint16_t nreg, byte* cod, byte* tam);
std::uint16_t getnbytes19(sfichs19 ss19);
std::uint16_t getnregs19(sfichs19 ss19);
const char* geterrors19();

// The steps of abrir_s19. Each reading step sets the module's error number and
// gives 0 on failure.

// Appends ".S19" when the name holds no "." at all. `capacidad` is the size of the
// buffer `fich`; when the longer name would not fit, nothing is written and the
// result is 0.
int extensions19(char* fich, std::size_t capacidad);
// One read request of 2 (4) bytes into `cad` (room for 3 (5)), NUL-terminated.
// A request that delivers fewer characters than asked fails.
int getchar2(fichero_texto* f, char* cad);
int getchar4(fichero_texto* f, char* cad);
int getbyte(fichero_texto* f, byte* b);
int getint(fichero_texto* f, std::uint16_t* n);
// `tipo` receives 1 for an S1 record, 9 for S9.
int leertipo_reg(fichero_texto* f, int* tipo);
void liberar_s19(sfichs19* ss19);

// Starts the module afresh: no error.
void reset_s19();
