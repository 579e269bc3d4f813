// Temporary files and folders for the tests and benchmarks: each removes itself,
// with everything in it, when it goes out of scope.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/fichero_temporal.h"

// A fresh file holding `contenido`, byte for byte.
struct fichero_temporal {
  std::string ruta;
  explicit fichero_temporal(std::string_view contenido) {
    std::string error;
    if (!crear_fichero_temporal("intvelko-", "", contenido, ruta, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
  }
  ~fichero_temporal() {
    std::error_code ec;
    std::filesystem::remove(ruta, ec);
  }
  fichero_temporal(const fichero_temporal&) = delete;
  fichero_temporal& operator=(const fichero_temporal&) = delete;
};

// A fresh folder; `ruta()` is empty when it could not be made.
class carpeta_temporal {
 public:
  carpeta_temporal() {
    std::string ruta;
    if (crear_carpeta_temporal("intvelko-", ruta)) ruta_ = ruta;
  }
  ~carpeta_temporal() {
    std::error_code ec;
    if (!ruta_.empty()) std::filesystem::remove_all(ruta_, ec);
  }
  carpeta_temporal(const carpeta_temporal&) = delete;
  carpeta_temporal& operator=(const carpeta_temporal&) = delete;

  const std::filesystem::path& ruta() const { return ruta_; }
  // The full path of `nombre` in the folder.
  std::string de(const std::string& nombre) const { return (ruta_ / nombre).string(); }
  // Writes a file in the folder, byte for byte, and returns its full path.
  std::string escribir(const std::string& nombre, std::string_view contenido) const {
    std::string p = de(nombre);
    std::ofstream f(p, std::ios::binary);
    f.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
    return p;
  }

 private:
  std::filesystem::path ruta_;
};
