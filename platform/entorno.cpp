#include "platform/entorno.h"

#include <cstdlib>

namespace {

std::string_view sin_blancos(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return v;
}

}  // namespace

std::string valor_limpio(std::string_view valor) {
  std::string_view v = sin_blancos(valor);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = sin_blancos(v.substr(1, v.size() - 2));
  return std::string(v);
}

std::optional<std::string> leer_entorno(const char* nombre) {
  const char* v = std::getenv(nombre);
  if (v == nullptr) return std::nullopt;
  return valor_limpio(v);
}

void fijar_entorno(const char* nombre, const char* valor) {
#ifdef _WIN32
  _putenv_s(nombre, valor);
#else
  setenv(nombre, valor, 1);
#endif
}
