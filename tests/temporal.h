// Temporary files and folders for the tests and benchmarks: each removes itself,
// with everything in it, when it goes out of scope.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

// A fresh file holding `contenido`, byte for byte.
struct fichero_temporal {
  std::string ruta;
  explicit fichero_temporal(std::string_view contenido) {
    std::string plantilla = (std::filesystem::temp_directory_path() / "intvelko-XXXXXX").string();
    int fd = mkstemp(plantilla.data());
    if (fd < 0) {
      std::perror("mkstemp");
      std::abort();
    }
    for (std::size_t escrito = 0; escrito < contenido.size();) {
      ssize_t n = write(fd, contenido.data() + escrito, contenido.size() - escrito);
      if (n <= 0) {
        std::perror("write");
        std::abort();
      }
      escrito += static_cast<std::size_t>(n);
    }
    close(fd);
    ruta = plantilla;
  }
  ~fichero_temporal() { unlink(ruta.c_str()); }
  fichero_temporal(const fichero_temporal&) = delete;
  fichero_temporal& operator=(const fichero_temporal&) = delete;
};

// A fresh folder; `ruta()` is empty when it could not be made.
class carpeta_temporal {
 public:
  carpeta_temporal() {
    std::string plantilla = (std::filesystem::temp_directory_path() / "intvelko-XXXXXX").string();
    if (mkdtemp(plantilla.data()) != nullptr) ruta_ = plantilla;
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
