#include "pagina/ficheros.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/azar.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t largo_maximo_nombre = 64;

bool es_carpeta_normal(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

std::string minusculas(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string sufijo_aleatorio() {
  unsigned char b[6];
  std::string r;
  if (!bytes_aleatorios(b, sizeof b)) return std::to_string(std::rand());
  char h[3];
  for (unsigned char c : b) {
    std::snprintf(h, sizeof h, "%02x", c);
    r += h;
  }
  return r;
}

#ifndef _WIN32
// Opened without following a link and without waiting on a FIFO; -1 for anything but a regular file.
int abrir_regular(const fs::path& p, bool& existe) {
  int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  existe = fd >= 0 || errno != ENOENT;
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}
#endif

}  // namespace

bool nombre_reservado_windows(const std::string& base) {
  std::string b = minusculas(base.substr(0, base.find('.')));
  if (b == "con" || b == "prn" || b == "aux" || b == "nul") return true;
  return b.size() == 4 && (b.rfind("com", 0) == 0 || b.rfind("lpt", 0) == 0) && b[3] >= '1' && b[3] <= '9';
}

bool nombre_fichero_valido(const std::string& nombre, bool con_lecciones, tipo_fichero& tipo) {
  if (nombre.empty() || nombre.size() > largo_maximo_nombre) return false;
  std::size_t punto = nombre.find('.');
  if (punto == 0 || punto == std::string::npos) return false;
  std::string ext = nombre.substr(punto);
  if (ext == ".vlk") tipo = tipo_fichero::vlk;
  else if (ext == ".mundo") tipo = tipo_fichero::mundo;
  else if (ext == ".md" && con_lecciones) tipo = tipo_fichero::md;
  else return false;
  for (std::size_t i = 0; i < punto; ++i) {
    unsigned char c = static_cast<unsigned char>(nombre[i]);
    if (!(std::isalnum(c) && c < 0x80) && c != '_' && c != '-') return false;
  }
  return !nombre_reservado_windows(nombre);
}

std::size_t largo_maximo(tipo_fichero t) {
  switch (t) {
    case tipo_fichero::vlk: return largo_maximo_programa;
    case tipo_fichero::mundo: return largo_maximo_mundo;
    case tipo_fichero::md: return largo_maximo_leccion;
  }
  return 0;
}

std::string version_de(const std::string& contenido) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : contenido) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char r[40];
  std::snprintf(r, sizeof r, "%zx-%016llx", contenido.size(), static_cast<unsigned long long>(h));
  return r;
}

std::vector<fichero_listado> listar_carpeta(const fs::path& carpeta, bool con_lecciones) {
  std::vector<fichero_listado> r;
  std::error_code ec;
  for (fs::directory_iterator i(carpeta, ec), fin; !ec && i != fin; i.increment(ec)) {
    std::string nombre = i->path().filename().string();
    tipo_fichero t;
    if (!nombre_fichero_valido(nombre, con_lecciones, t) || !es_carpeta_normal(i->path())) continue;
    r.push_back({nombre, t});
  }
  std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.nombre < b.nombre; });
  return r;
}

lectura leer_fichero(const fs::path& carpeta, const std::string& nombre, std::size_t maximo, std::string& contenido) {
  fs::path p = carpeta / nombre;
  contenido.clear();
#ifndef _WIN32
  bool existe;
  int fd = abrir_regular(p, existe);
  if (fd < 0) return existe ? lectura::no_legible : lectura::no_existe;
  char b[8192];
  for (;;) {
    ssize_t n = ::read(fd, b, sizeof b);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || contenido.size() + static_cast<std::size_t>(n) > maximo) {
      ::close(fd);
      if (n < 0 || contenido.size() + static_cast<std::size_t>(std::max<ssize_t>(n, 0)) > maximo)
        return lectura::no_legible;
      return lectura::leido;
    }
    contenido.append(b, static_cast<std::size_t>(n));
  }
#else
  std::error_code ec;
  auto st = fs::symlink_status(p, ec);
  if (st.type() == fs::file_type::not_found) return lectura::no_existe;
  if (st.type() != fs::file_type::regular) return lectura::no_legible;
  std::ifstream f(p, std::ios::binary);
  if (!f) return lectura::no_legible;
  char b[8192];
  while (f.read(b, sizeof b) || f.gcount() > 0) {
    if (contenido.size() + static_cast<std::size_t>(f.gcount()) > maximo) return lectura::no_legible;
    contenido.append(b, static_cast<std::size_t>(f.gcount()));
  }
  return lectura::leido;
#endif
}

bool escribir_atomico(const fs::path& destino, const std::string& contenido, std::string& error) {
  fs::path temporal = destino.parent_path() / ("." + destino.filename().string() + "." + sufijo_aleatorio() + ".tmp");
#ifndef _WIN32
  int fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::size_t hecho = 0;
  while (hecho < contenido.size()) {
    ssize_t n = ::write(fd, contenido.data() + hecho, contenido.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    hecho += static_cast<std::size_t>(n);
  }
  bool bien = hecho == contenido.size() && ::fsync(fd) == 0;
  if (!bien) error = std::strerror(errno);
  if (::close(fd) != 0 && bien) {
    bien = false;
    error = std::strerror(errno);
  }
  if (bien && ::rename(temporal.c_str(), destino.c_str()) != 0) {
    bien = false;
    error = std::strerror(errno);
  }
  if (!bien) ::unlink(temporal.c_str());
  return bien;
#else
  {
    std::ofstream f(temporal, std::ios::binary | std::ios::trunc);
    f.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
    f.flush();
    if (!f) {
      error = "no se puede escribir";
      std::error_code ec;
      fs::remove(temporal, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temporal, destino, ec);  // MoveFileEx with replace, on Windows
  if (ec) {
    error = ec.message();
    fs::remove(temporal, ec);
    return false;
  }
  return true;
#endif
}

escritura escribir_fichero(const fs::path& carpeta, const std::string& nombre, const std::string& contenido,
                           const std::string* version, bool reemplazar, std::string& version_nueva,
                           std::string& error) {
  fs::path p = carpeta / nombre;
  std::error_code ec;
  auto st = fs::symlink_status(p, ec);
  if (st.type() != fs::file_type::not_found) {
    if (st.type() != fs::file_type::regular) return escritura::no_regular;
    if (!reemplazar) {
      std::string actual;
      if (leer_fichero(carpeta, nombre, largo_maximo_mundo * 4, actual) != lectura::leido) return escritura::no_regular;
      if (version == nullptr) return escritura::existe;
      if (*version != version_de(actual)) return escritura::cambiado;
    }
  }
  if (!escribir_atomico(p, contenido, error)) return escritura::error;
  version_nueva = version_de(contenido);
  return escritura::escrito;
}

fs::path carpeta_curso() {
  const char* e = std::getenv("INTVELKO_CURSO");
  if (e != nullptr && e[0] != '\0') return fs::path(e);
  std::error_code ec;
  fs::path instalada = "/usr/share/intvelko/curso";
  if (fs::is_directory(instalada, ec)) return instalada;
#ifdef INTVELKO_CURSO_FUENTES
  return fs::path(INTVELKO_CURSO_FUENTES);
#else
  return instalada;
#endif
}
