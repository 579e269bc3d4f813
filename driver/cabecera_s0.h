// m68hc11-objcopy opens its S-record files with an S0 header record, which the S19
// reader refuses: the loader hands the reader a copy of the file without it.
#pragma once

#include <string>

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

// 1 when the file `nombre` begins with an S0 record: `copia` then holds the rest of
// the file, from the line after it. 0 when it does not begin with one, or cannot be
// read (the reader reports that itself). -1 when the copy cannot be made, with the
// reason in `error`.
int quitar_cabecera_s0(const std::string& nombre, copia_temporal& copia, std::string& error);
