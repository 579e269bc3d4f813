// S19: reads a Motorola S-record file with 16-bit addresses (S1 records closed by
// S9) into a list of data records, with syntax, checksum and address-order checks.
#pragma once

#include <cstdint>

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
