#include "pagina/json_plano.h"

#include <cstdint>

namespace {

struct lector {
  const std::string& s;
  std::size_t i = 0;

  void blancos() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  bool toca(char c) {
    blancos();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool palabra(const char* p) {
    std::size_t j = i;
    for (; *p; ++p, ++j)
      if (j >= s.size() || s[j] != *p) return false;
    i = j;
    return true;
  }
  bool hex4(std::uint32_t& v) {
    if (i + 4 > s.size()) return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s[i++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }
  static void utf8(std::uint32_t c, std::string& r) {
    if (c < 0x80) {
      r += static_cast<char>(c);
    } else if (c < 0x800) {
      r += static_cast<char>(0xC0 | (c >> 6));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      r += static_cast<char>(0xE0 | (c >> 12));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      r += static_cast<char>(0xF0 | (c >> 18));
      r += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      r += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      r += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // A valid UTF-8 sequence copied whole; false for a bad byte.
  bool caracter(std::string& r) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t k = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (k == 0 || i + k > s.size() || (k == 2 && c < 0xC2)) return false;
    for (std::size_t j = 1; j < k; ++j)
      if ((static_cast<unsigned char>(s[i + j]) & 0xC0) != 0x80) return false;
    auto c1 = static_cast<unsigned char>(k > 1 ? s[i + 1] : 0);
    if (k == 3 && ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0))) return false;
    if (k == 4 && ((c == 0xF0 && c1 < 0x90) || c > 0xF4 || (c == 0xF4 && c1 >= 0x90))) return false;
    r.append(s, i, k);
    i += k;
    return true;
  }
  bool cadena(std::string& r) {
    if (!toca('"')) return false;
    while (i < s.size()) {
      char c = s[i];
      if (c == '"') {
        ++i;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        if (!caracter(r)) return false;
        continue;
      }
      if (++i >= s.size()) return false;
      char e = s[i++];
      switch (e) {
        case '"': r += '"'; break;
        case '\\': r += '\\'; break;
        case '/': r += '/'; break;
        case 'b': r += '\b'; break;
        case 'f': r += '\f'; break;
        case 'n': r += '\n'; break;
        case 'r': r += '\r'; break;
        case 't': r += '\t'; break;
        case 'u': {
          std::uint32_t v;
          if (!hex4(v)) return false;
          if (v >= 0xD800 && v < 0xDC00) {
            std::uint32_t w;
            if (!palabra("\\u") || !hex4(w) || w < 0xDC00 || w >= 0xE000) return false;
            v = 0x10000 + ((v - 0xD800) << 10) + (w - 0xDC00);
          } else if (v >= 0xDC00 && v < 0xE000) {
            return false;
          }
          utf8(v, r);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool numero(std::string& r) {
    std::size_t j = i;
    if (j < s.size() && s[j] == '-') ++j;
    std::size_t d = j;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.' || s[j] == 'e' || s[j] == 'E' ||
                            s[j] == '+' || s[j] == '-'))
      ++j;
    if (j == d) return false;
    r = s.substr(i, j - i);
    i = j;
    return true;
  }
  bool valor(valor_json& v) {
    blancos();
    if (i >= s.size()) return false;
    if (s[i] == '"') {
      v.t = valor_json::tipo::cadena;
      return cadena(v.texto);
    }
    if (palabra("true")) v.t = valor_json::tipo::verdadero;
    else if (palabra("false")) v.t = valor_json::tipo::falso;
    else if (palabra("null")) v.t = valor_json::tipo::nulo;
    else {
      v.t = valor_json::tipo::numero;
      return numero(v.texto);
    }
    return true;
  }
};

}  // namespace

bool leer_objeto_json(const std::string& cuerpo, std::map<std::string, valor_json>& campos) {
  lector l{cuerpo};
  campos.clear();
  if (!l.toca('{')) return false;
  if (!l.toca('}')) {
    do {
      std::string clave;
      valor_json v;
      if (!l.cadena(clave) || !l.toca(':') || !l.valor(v)) return false;
      if (!campos.emplace(std::move(clave), std::move(v)).second) return false;
    } while (l.toca(','));
    if (!l.toca('}')) return false;
  }
  l.blancos();
  return l.i == cuerpo.size();
}
