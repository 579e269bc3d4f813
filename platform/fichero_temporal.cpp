#include "platform/fichero_temporal.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

std::string plantilla(const std::string& prefijo, const std::string& sufijo) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  return (dir / (prefijo + "XXXXXX" + sufijo)).string();
}

}  // namespace

bool crear_fichero_temporal(const std::string& prefijo, const std::string& sufijo, std::string_view contenido,
                            std::string& ruta, std::string& error) {
  std::string p = plantilla(prefijo, sufijo);
  std::vector<char> nombre(p.begin(), p.end());
  nombre.push_back('\0');
  int fd = mkstemps(nombre.data(), static_cast<int>(sufijo.size()));
  if (fd < 0) {
    error = p + ": " + std::strerror(errno);
    return false;
  }
  ruta = nombre.data();
  std::size_t hecho = 0;
  while (hecho < contenido.size()) {
    ssize_t n = write(fd, contenido.data() + hecho, contenido.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = ruta + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    hecho += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) {
    error = ruta + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool crear_carpeta_temporal(const std::string& prefijo, std::string& ruta) {
  std::string p = plantilla(prefijo, "");
  if (mkdtemp(p.data()) == nullptr) return false;
  ruta = p;
  return true;
}
