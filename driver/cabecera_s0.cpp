#include "driver/cabecera_s0.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <vector>

copia_temporal::~copia_temporal() {
  if (!ruta_.empty()) unlink(ruta_.c_str());
}

bool copia_temporal::crear(const std::string& contenido, std::string& error) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  std::string plantilla = (dir / "velkocarga-XXXXXX.s19").string();
  std::vector<char> nombre(plantilla.begin(), plantilla.end());
  nombre.push_back('\0');
  int fd = mkstemps(nombre.data(), 4);
  if (fd < 0) {
    error = plantilla + ": " + std::strerror(errno);
    return false;
  }
  ruta_ = nombre.data();
  std::size_t hecho = 0;
  while (hecho < contenido.size()) {
    ssize_t n = write(fd, contenido.data() + hecho, contenido.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = ruta_ + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    hecho += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) {
    error = ruta_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

int quitar_cabecera_s0(const std::string& nombre, copia_temporal& copia, std::string& error) {
  // stdio, not iostreams: a file that cannot be read (a folder, say) is the reader's to report.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(nombre.c_str(), "rb"), std::fclose);
  if (!f) return 0;
  char buf[4096];
  std::size_t n = std::fread(buf, 1, 2, f.get());
  if (n < 2 || buf[0] != 'S' || buf[1] != '0') return 0;
  std::string texto(buf, n);
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) texto.append(buf, n);
  if (std::ferror(f.get())) return 0;
  std::size_t fin = texto.find('\n');
  std::string resto = fin == std::string::npos ? std::string() : texto.substr(fin + 1);
  return copia.crear(resto, error) ? 1 : -1;
}
