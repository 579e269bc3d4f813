// Helpers for the tests of the S19 modules: S1 record text with its checksum, and
// the 68HC11 tools that make real S19 files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "apoyo/temporal.h"
#include "platform/tipos.h"

namespace prueba_s19 {

inline std::string hex2(unsigned v) {
  char c[3];
  std::snprintf(c, sizeof c, "%02X", v & 0xFF);
  return c;
}

// One S1 record with a correct checksum, then `fin`.
inline std::string registro(unsigned dir, const std::vector<byte>& datos,
                            const std::string& fin = "\r\n") {
  unsigned cuenta = static_cast<unsigned>(datos.size()) + 3;
  unsigned suma = cuenta + (dir >> 8) + (dir & 0xFF);
  std::string t = "S1" + hex2(cuenta) + hex2(dir >> 8) + hex2(dir);
  for (byte b : datos) {
    t += hex2(b);
    suma += b;
  }
  return t + hex2(~suma) + fin;
}

// Runs a shell command; true when it ends with status 0.
inline bool ejecutar(const std::string& orden) { return std::system(orden.c_str()) == 0; }

inline std::string leer_todo(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Assembles `fuente` and links it at `origen` into `dir`/prog.elf; also writes the
// flat binary prog.bin. True when every tool succeeded.
inline bool ensamblar(const carpeta_temporal& dir, const std::string& fuente, unsigned origen) {
  char script[160];
  std::snprintf(script, sizeof script,
                "MEMORY { m (rwx) : ORIGIN = 0x%04X, LENGTH = 0x%X }\n"
                "SECTIONS { .text : { *(.text) } > m }\n",
                origen, 0x10000 - origen);
  dir.escribir("prog.s", fuente);
  dir.escribir("prog.ld", script);
  const std::string d = "'" + dir.ruta().string() + "/";
  return ejecutar("m68hc11-as -o " + d + "prog.o' " + d + "prog.s'") &&
         ejecutar("m68hc11-ld -T " + d + "prog.ld' -o " + d + "prog.elf' " + d + "prog.o'") &&
         ejecutar("m68hc11-objcopy -O binary " + d + "prog.elf' " + d + "prog.bin'");
}

}  // namespace prueba_s19
