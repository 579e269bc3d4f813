// S19 files as the usual tools write them, for the programs that read a user's file:
// m68hc11-objcopy opens with an S0 header record, srec_cat adds an S5 count record
// before the S9 and ends its lines with a bare line feed. The S19 reader takes S1 and
// S9 records with CR LF line ends only; it is given a copy of the file without them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "s19/s19.h"

// What the text of a file needed before the reader could take it.
struct ajustes_s19 {
  bool cabecera_s0 = false;  // a leading S0 record left out
  bool cuenta_s5 = false;    // the S5 record just before the S9 left out
};

// The text that the reader is to read for a file whose bytes are `texto`: cut at a
// Control-Z as text mode does, the records of `ajustes` left out, every line ended
// with CR LF. Equal to `texto` when there was nothing to change.
std::string adaptar_s19(std::string_view texto, ajustes_s19& ajustes);

// A temporary file, removed with the object.
class copia_temporal {
 public:
  copia_temporal() = default;
  ~copia_temporal();
  copia_temporal(const copia_temporal&) = delete;
  copia_temporal& operator=(const copia_temporal&) = delete;

  const std::string& ruta() const { return ruta_; }
  // Writes `contenido` to a new temporary file whose name ends in ".s19".
  bool crear(const std::string& contenido, std::string& error);

 private:
  std::string ruta_;
};

// Reads the file `fichero` into `img` with checksums verified, through a copy made
// by adaptar_s19 when the file needs one. `nombre` receives the name as the reader
// completes it (".S19" added to a name without "."), `notas` one line for each
// record left out. False, with one line in `error` ("NOMBRE: reason"), when the file
// cannot be read, or holds no data byte at all; `img` is then empty.
bool leer_s19_de_herramienta(const std::string& fichero, S19* img, std::string& nombre,
                             std::vector<std::string>& notas, std::string& error);
