#include "s19/s19_herramientas.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/fichero_regular.h"
#include "platform/fichero_temporal.h"
#include "platform/ruta.h"

namespace {

// A file longer than any S19 image of a 64 KiB memory is handed to the reader as it
// is: reading it whole would only cost time.
constexpr std::size_t max_texto = 4u << 20;

bool empieza(const std::string& linea, const char* tipo) { return linea.compare(0, 2, tipo) == 0; }

// The whole file, or false when it cannot be read or is too long to be an S19 image
// (`no_regular` tells a file of another kind, which the reader must not be handed).
bool leer_entero(const std::string& nombre, std::string& texto, bool& no_regular) {
  std::string motivo;
  lectura_fichero r = leer_fichero_regular(nombre, max_texto, texto, motivo);
  no_regular = r == lectura_fichero::no_abre && motivo == motivo_no_regular;
  return r == lectura_fichero::leido;
}

}  // namespace

std::string adaptar_s19(std::string_view texto, ajustes_s19& ajustes) {
  ajustes = {};
  // The reader drops every carriage return, and a Control-Z ends the file.
  const std::string_view leido = texto.substr(0, texto.find('\x1A'));
  std::vector<std::string> lineas(1);
  for (char c : leido) {
    if (c == '\n') lineas.emplace_back();
    else if (c != '\r') lineas.back() += c;
  }
  // The last entry is what follows the last line feed: empty for a file that ends a line.
  if (lineas.size() > 1 && empieza(lineas.front(), "S0")) {
    lineas.erase(lineas.begin());
    ajustes.cabecera_s0 = true;
  }
  for (std::size_t k = 1; k < lineas.size(); ++k) {
    if (!empieza(lineas[k], "S9")) continue;
    if (empieza(lineas[k - 1], "S5")) {
      lineas.erase(lineas.begin() + static_cast<std::ptrdiff_t>(k - 1));
      ajustes.cuenta_s5 = true;
    }
    break;
  }
  std::string r;
  for (std::size_t k = 0; k + 1 < lineas.size(); ++k) r += lineas[k] + "\r\n";
  return r + lineas.back();
}

copia_temporal::~copia_temporal() {
  std::error_code ec;
  if (!ruta_.empty()) std::filesystem::remove(ruta_utf8(ruta_), ec);
}

bool copia_temporal::crear(const std::string& contenido, std::string& error) {
  return crear_fichero_temporal("intvelko-", ".s19", contenido, ruta_, error);
}

bool leer_s19_de_herramienta(const std::string& fichero, S19* img, std::string& nombre,
                             std::vector<std::string>& notas, std::string& error) {
  *img = S19{0, 0, nullptr};
  std::vector<char> buf(fichero.begin(), fichero.end());
  buf.resize(fichero.size() + 5, '\0');  // abrir_s19 may append ".S19"
  extensions19(buf.data(), buf.size());
  nombre = buf.data();

  copia_temporal copia;
  std::string a_leer = nombre;
  std::string texto;
  bool no_regular = false;
  if (leer_entero(nombre, texto, no_regular)) {
    ajustes_s19 ajustes;
    std::string adaptado = adaptar_s19(texto, ajustes);
    if (ajustes.cabecera_s0) notas.push_back("Nota: se omite el registro S0 de cabecera de " + nombre);
    if (ajustes.cuenta_s5) notas.push_back("Nota: se omite el registro S5 de cuenta de " + nombre);
    if (adaptado != texto) {
      if (!copia.crear(adaptado, error)) return false;
      a_leer = copia.ruta();
    }
  }
  if (no_regular) {
    error = nombre + ": " + motivo_no_regular;
    return false;
  }
  buf.assign(a_leer.begin(), a_leer.end());
  buf.resize(a_leer.size() + 5, '\0');
  if (!abrir_s19(buf.data(), img, 1)) {
    const char* m = geterrors19();
    error = nombre + ": " + (m ? m : "error de lectura");
    return false;
  }
  if (getnbytes19(*img) == 0) {
    cerrar_s19(*img);
    *img = S19{0, 0, nullptr};
    error = nombre + ": El fichero no contiene ningún dato";
    return false;
  }
  return true;
}
