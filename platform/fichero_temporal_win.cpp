#include "platform/fichero_temporal.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "platform/azar.h"
#include "platform/ruta.h"

namespace {

constexpr int intentos = 100;

// The temporary folder and a name in it that nobody else picks.
std::filesystem::path nombre_nuevo(const std::string& prefijo, const std::string& sufijo) {
  static constexpr char letras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char b[6] = {};
  bytes_aleatorios(b, sizeof b);
  std::string n = prefijo;
  for (unsigned char c : b) n += letras[c % (sizeof letras - 1)];
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  return dir / ruta_utf8(n + sufijo);
}

std::string razon(DWORD e) {
  char* b = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, e, 0, reinterpret_cast<char*>(&b), 0, nullptr);
  std::string t = n && b ? std::string(b, n) : "error " + std::to_string(e);
  if (b) LocalFree(b);
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
  return t;
}

}  // namespace

bool crear_fichero_temporal(const std::string& prefijo, const std::string& sufijo, std::string_view contenido,
                            std::string& ruta, std::string& error) {
  for (int i = 0; i < intentos; ++i) {
    std::filesystem::path p = nombre_nuevo(prefijo, sufijo);
    // CREATE_NEW: a name that exists already is never opened.
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD e = GetLastError();
      if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
      error = texto_ruta(p) + ": " + razon(e);
      return false;
    }
    ruta = texto_ruta(p);
    std::size_t hecho = 0;
    while (hecho < contenido.size()) {
      DWORD n = 0;
      DWORD pedir = static_cast<DWORD>(std::min<std::size_t>(contenido.size() - hecho, 1u << 20));
      if (!WriteFile(h, contenido.data() + hecho, pedir, &n, nullptr) || n == 0) {
        error = ruta + ": " + razon(GetLastError());
        CloseHandle(h);
        return false;
      }
      hecho += n;
    }
    if (!CloseHandle(h)) {
      error = ruta + ": " + razon(GetLastError());
      return false;
    }
    return true;
  }
  error = texto_ruta(nombre_nuevo(prefijo, sufijo)) + ": " + razon(ERROR_FILE_EXISTS);
  return false;
}

bool crear_carpeta_temporal(const std::string& prefijo, std::string& ruta) {
  for (int i = 0; i < intentos; ++i) {
    std::filesystem::path p = nombre_nuevo(prefijo, "");
    if (CreateDirectoryW(p.c_str(), nullptr)) {
      ruta = texto_ruta(p);
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}
