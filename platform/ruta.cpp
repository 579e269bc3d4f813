#include "platform/ruta.h"

std::filesystem::path ruta_utf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string texto_ruta(const std::filesystem::path& p) {
  std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

std::FILE* abrir_fichero(const std::string& utf8, const char* modo) {
#ifdef _WIN32
  std::wstring m(modo, modo + std::char_traits<char>::length(modo));
  return _wfopen(ruta_utf8(utf8).c_str(), m.c_str());
#else
  return std::fopen(utf8.c_str(), modo);
#endif
}
