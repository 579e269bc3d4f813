#include "driver/cabecera_s0.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/fichero_temporal.h"

copia_temporal::~copia_temporal() {
  std::error_code ec;
  if (!ruta_.empty()) std::filesystem::remove(ruta_, ec);
}

bool copia_temporal::crear(const std::string& contenido, std::string& error) {
  return crear_fichero_temporal("velkocarga-", ".s19", contenido, ruta_, error);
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
