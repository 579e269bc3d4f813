#include "pagina/traza_consola.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/consola.h"

namespace {

struct traza {
  std::mutex m;
  std::deque<linea_traza> lineas;  // the last ones, numbered in order
  linea_traza en_curso;            // not ended yet
  std::uint64_t ultima = 0;
};

// Never destroyed: the console may still write while the program exits.
traza& la() {
  static traza& t = *new traza;
  return t;
}

void copia(int color, const char* texto, unsigned largo) { traza_consola_tomar(color, texto, largo); }

// Under the lock: a piece of the line being written, joined to the last when its colour is the same.
void anadir(linea_traza& l, int color, const char* p, std::size_t n) {
  if (n == 0) return;
  if (!l.partes.empty() && l.partes.back().first == color) l.partes.back().second.append(p, n);
  else l.partes.emplace_back(color, std::string(p, n));
}

// The length of a valid UTF-8 sequence at p (at most n bytes), 0 when it is none.
std::size_t largo_utf8(const unsigned char* p, std::size_t n) {
  unsigned c = p[0];
  std::size_t k = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (k == 0 || k > n || (k == 2 && c < 0xC2)) return 0;
  for (std::size_t i = 1; i < k; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  if (k == 3 && ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))) return 0;
  if (k == 4 && ((c == 0xF0 && p[1] < 0x90) || c > 0xF4 || (c == 0xF4 && p[1] >= 0x90))) return 0;
  return k;
}

}  // namespace

void traza_consola_empezar() { consola_copiar(copia); }

void traza_consola_tomar(int color, const char* texto, std::size_t largo) {
  traza& t = la();
  std::lock_guard lk(t.m);
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < largo; ++i) {
    char c = texto[i];
    if (c != '\n' && c != '\r') continue;
    anadir(t.en_curso, color, texto + inicio, i - inicio);
    inicio = i + 1;
    if (c == '\r') continue;  // the terminal's carriage return ends no line of its own
    t.en_curso.n = ++t.ultima;
    t.lineas.push_back(std::move(t.en_curso));
    t.en_curso = linea_traza{};
    if (t.lineas.size() > traza_lineas_guardadas) t.lineas.pop_front();
  }
  anadir(t.en_curso, color, texto + inicio, largo - inicio);
}

std::uint64_t traza_ultima() {
  traza& t = la();
  std::lock_guard lk(t.m);
  return t.ultima;
}

std::vector<linea_traza> traza_desde(std::uint64_t desde, std::size_t maximo) {
  traza& t = la();
  std::lock_guard lk(t.m);
  std::vector<linea_traza> r;
  if (t.lineas.empty() || desde >= t.ultima) return r;
  std::uint64_t primera = t.lineas.front().n;
  std::size_t i = desde < primera ? 0 : static_cast<std::size_t>(desde - primera + 1);
  if (t.lineas.size() - i > maximo) i = t.lineas.size() - maximo;
  for (; i < t.lineas.size(); ++i) r.push_back(t.lineas[i]);
  return r;
}

std::string cadena_json(const std::string& s) {
  std::string r = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = p[i];
    std::size_t k = largo_utf8(p + i, s.size() - i);
    if (k == 0) {
      r += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c == '\n') {
      r += "\\n";
    } else if (c == '\t') {
      r += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char e[8];
      std::snprintf(e, sizeof e, "\\u%04x", c);
      r += e;
    } else {
      r.append(s, i, k);
    }
    i += k;
  }
  return r + "\"";
}

std::string linea_traza_json(const linea_traza& l) {
  std::string s = "{\"n\":" + std::to_string(l.n) + ",\"partes\":[";
  for (std::size_t i = 0; i < l.partes.size(); ++i) {
    if (i) s += ',';
    s += "{\"c\":" + std::to_string(l.partes[i].first) + ",\"t\":" + cadena_json(l.partes[i].second) + "}";
  }
  return s + "]}";
}
