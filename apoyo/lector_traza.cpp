#include "apoyo/lector_traza.h"

#include <cstdlib>
#include <fstream>
#include <iomanip>

std::ostream& operator<<(std::ostream& os, const escritura& e) {
  auto previo = os.flags();
  os << "{0x" << std::hex << std::setw(4) << std::setfill('0') << e.addr << ", 0x" << std::setw(2) << e.val << "}";
  os.flags(previo);
  return os;
}

namespace {

// The position just after `"clave"` and its colon, or npos.
std::size_t tras_clave(const std::string& linea, const char* clave) {
  std::string buscada = std::string("\"") + clave + "\"";
  std::size_t p = linea.find(buscada);
  if (p == std::string::npos) return p;
  p += buscada.size();
  while (p < linea.size() && (linea[p] == ' ' || linea[p] == '\t')) ++p;
  if (p >= linea.size() || linea[p] != ':') return std::string::npos;
  ++p;
  while (p < linea.size() && (linea[p] == ' ' || linea[p] == '\t')) ++p;
  return p;
}

bool numero(const std::string& linea, const char* clave, double& valor) {
  std::size_t p = tras_clave(linea, clave);
  if (p == std::string::npos) return false;
  const char* inicio = linea.c_str() + p;
  char* fin = nullptr;
  valor = std::strtod(inicio, &fin);
  return fin != inicio;
}

}  // namespace

bool leer_evento(const std::string& linea, evento_traza& e) {
  std::size_t a = linea.find_first_not_of(" \t");
  std::size_t z = linea.find_last_not_of(" \t\r");
  if (a == std::string::npos || linea[a] != '{' || linea[z] != '}') return false;
  std::size_t p = tras_clave(linea, "ev");
  if (p == std::string::npos || linea[p] != '"') return false;
  std::size_t cierre = linea.find('"', p + 1);
  if (cierre == std::string::npos) return false;
  e = evento_traza{};
  e.ev = linea.substr(p + 1, cierre - p - 1);
  double v = 0;
  if (numero(linea, "t", v)) e.t = v;
  if (numero(linea, "addr", v)) e.addr = static_cast<long>(v);
  if (numero(linea, "val", v)) e.val = static_cast<long>(v);
  e.pose = numero(linea, "x", e.x) && numero(linea, "y", e.y) && numero(linea, "rumbo", e.rumbo);
  if (numero(linea, "n", v)) e.n = static_cast<long>(v);
  return true;
}

std::vector<evento_traza> leer_traza(const std::string& ruta) {
  std::vector<evento_traza> eventos;
  std::ifstream f(ruta, std::ios::binary);
  std::string contenido((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::size_t inicio = 0;
  for (;;) {
    std::size_t fin = contenido.find('\n', inicio);
    if (fin == std::string::npos) break;  // no line end yet: still being written
    evento_traza e;
    if (leer_evento(contenido.substr(inicio, fin - inicio), e)) eventos.push_back(e);
    inicio = fin + 1;
  }
  return eventos;
}

std::vector<escritura> escrituras(const std::vector<evento_traza>& eventos) {
  std::vector<escritura> r;
  for (const auto& e : eventos)
    if (e.ev == "write" && e.addr >= 0 && e.val >= 0)
      r.push_back({static_cast<std::uint16_t>(e.addr), static_cast<std::uint16_t>(e.val)});
  return r;
}

std::vector<escritura> escrituras_puertos(const std::vector<evento_traza>& eventos) {
  std::vector<escritura> r;
  for (const auto& w : escrituras(eventos))
    if (w.addr < 0x102B || w.addr > 0x102F) r.push_back(w);
  return r;
}

std::vector<std::uint16_t> valores_en(const std::vector<escritura>& e, std::uint16_t addr) {
  std::vector<std::uint16_t> r;
  for (const auto& w : e)
    if (w.addr == addr) r.push_back(w.val);
  return r;
}

std::size_t contar(const std::vector<evento_traza>& eventos, const std::string& ev) {
  std::size_t n = 0;
  for (const auto& e : eventos)
    if (e.ev == ev) ++n;
  return n;
}
