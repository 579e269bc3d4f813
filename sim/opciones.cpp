#include "sim/opciones.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string_view>

#include "platform/fichero_regular.h"

namespace {

bool hex_byte(const std::string& s, std::uint8_t& v) {
  if (s.empty() || s.size() > 2) return false;
  unsigned r = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    r = r * 16 + static_cast<unsigned>(d);
  }
  v = static_cast<std::uint8_t>(r);
  return true;
}

bool decimal(const std::string& s, std::int64_t& v) {
  if (s.empty() || s.size() > 12) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

// A decimal number with an optional sign and point, within what a world can hold.
bool real(const std::string& s, double& v) {
  std::string_view t(s);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.size() > 16 || t.find_first_not_of("0123456789.-") != std::string_view::npos) return false;
  auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
  return ec == std::errc() && fin == t.data() + t.size() && std::isfinite(v) && std::abs(v) <= 1e5;
}

std::vector<std::string> palabras(const std::string& linea) {
  std::vector<std::string> r;
  std::istringstream in(linea);
  std::string p;
  while (in >> p) r.push_back(p);
  return r;
}

// "<event>" from the words after the time; empty on success, else what is wrong.
std::string analizar_suceso(const std::vector<std::string>& w, suceso& s) {
  const std::string& ev = w[1];
  std::size_t args = w.size() - 2;
  auto sin_args = [&](tipo_suceso t) -> std::string {
    if (args != 0) return "\"" + ev + "\" no lleva argumentos";
    s.tipo = t;
    return "";
  };
  if (ev == "reset") return sin_args(tipo_suceso::reset);
  if (ev == "apagar") return sin_args(tipo_suceso::apagar);
  if (ev == "encender") return sin_args(tipo_suceso::encender);
  if (ev == "entradas" || ev == "ruido") {
    if (args != 1 || !hex_byte(w[2], s.valor)) return "\"" + ev + "\" lleva un byte en hexadecimal (HH)";
    s.tipo = ev == "ruido" ? tipo_suceso::ruido : tipo_suceso::entradas;
    return "";
  }
  if (ev == "entrada") {
    if (args != 2 || w[2].size() != 1 || w[2][0] < '1' || w[2][0] > '8' || (w[3] != "on" && w[3] != "off"))
      return "\"entrada\" lleva una entrada de 1 a 8 y on u off";
    s.tipo = tipo_suceso::entrada;
    s.valor = static_cast<std::uint8_t>(w[2][0] - '0');
    s.pulsada = w[3] == "on";
    return "";
  }
  if (ev == "porta") {
    if (args != 2 || w[2].size() != 1 || !std::strchr("0127", w[2][0]) || (w[3] != "alto" && w[3] != "bajo"))
      return "\"porta\" lleva una patilla de entrada del puerto A (0, 1, 2 o 7) y alto o bajo";
    s.tipo = tipo_suceso::porta;
    s.valor = static_cast<std::uint8_t>(w[2][0] - '0');
    s.alto = w[3] == "alto";
    return "";
  }
  if (ev == "congelar") return sin_args(tipo_suceso::congelar);
  if (ev == "seguir") return sin_args(tipo_suceso::seguir);
  if (ev == "paso") return sin_args(tipo_suceso::paso);
  if (ev == "velocidad") {
    if (args != 1 || !leer_velocidad(w[2], s.ritmo)) return "\"velocidad\" lleva un ritmo de 0.05 a 100, o max";
    s.tipo = tipo_suceso::velocidad;
    return "";
  }
  if (ev == "mundo_reiniciar") return sin_args(tipo_suceso::mundo_reiniciar);
  if (ev == "rastro_borrar") return sin_args(tipo_suceso::rastro_borrar);
  if (ev == "robot_mover") {
    if (args != 3 || !real(w[2], s.x) || !real(w[3], s.y) || !real(w[4], s.rumbo))
      return "\"robot_mover\" lleva X, Y y RUMBO del robot";
    s.tipo = tipo_suceso::robot_mover;
    return "";
  }
  return "suceso desconocido \"" + ev + "\"";
}

// One way of writing an option: its name, and what its value is ("HH", "FICHERO";
// null when it is written alone), and what the value does to the options: empty
// when it is good, else what is wrong with it. A new option is one row.
struct opcion {
  const char* nombre;
  const char* valor;
  std::string (*leer)(const std::string& valor, opciones_sim& o);
};

std::string fichero(const char* nombre, const std::string& valor, std::string& destino) {
  if (valor.empty()) return std::string(nombre) + "= lleva el nombre de un fichero";
  destino = valor;
  return "";
}

const opcion tabla_opciones[] = {
    {"apagada", nullptr,
     [](const std::string&, opciones_sim& o) {
       o.apagada = true;
       return std::string();
     }},
    {"cargada", nullptr,
     [](const std::string&, opciones_sim& o) {
       o.cargada = true;
       return std::string();
     }},
    {"entradas", "HH",
     [](const std::string& v, opciones_sim& o) {
       return hex_byte(v, o.entradas) ? std::string()
                                      : "entradas= lleva el nivel de las entradas en hexadecimal (HH), no \"" + v + "\"";
     }},
    {"config", "HH",
     [](const std::string& v, opciones_sim& o) {
       return hex_byte(v, o.config) ? std::string()
                                    : "config= lleva el registro CONFIG en hexadecimal (HH), no \"" + v + "\"";
     }},
    {"guion", "FICHERO", [](const std::string& v, opciones_sim& o) { return fichero("guion", v, o.guion); }},
    {"traza", "FICHERO", [](const std::string& v, opciones_sim& o) { return fichero("traza", v, o.traza); }},
    {"vcd", "FICHERO", [](const std::string& v, opciones_sim& o) { return fichero("vcd", v, o.vcd); }},
    {"mundo", "FICHERO", [](const std::string& v, opciones_sim& o) { return fichero("mundo", v, o.mundo); }},
    {"panel", nullptr,
     [](const std::string&, opciones_sim& o) {
       o.panel = true;
       return std::string();
     }},
    {"panel", "PUERTO",
     [](const std::string& v, opciones_sim& o) {
       std::int64_t n = 0;
       if (!decimal(v, n) || n < 1 || n > 65535) return "panel= lleva un puerto de 1 a 65535, no \"" + v + "\"";
       o.panel = true;
       o.puerto_panel = static_cast<int>(n);
       return std::string();
     }},
    {"velocidad", "F",
     [](const std::string& v, opciones_sim& o) {
       return leer_velocidad(v, o.velocidad)
                  ? std::string()
                  : "velocidad= lleva los segundos de la placa por segundo, de 0.05 a 100, o max; no \"" + v + "\"";
     }},
    {"segundos", "N",
     [](const std::string& v, opciones_sim& o) {
       std::int64_t n = 0;
       if (!decimal(v, n) || n < 1 || n > segundos_maximos)
         return std::string("segundos= lleva los segundos de la placa, de 1 a 86400; no \"") + v + "\"";
       o.segundos = n;
       return std::string();
     }},
};

// The row of `nombre` written with a value or alone; null when there is none.
const opcion* buscar_opcion(const std::string& nombre, bool con_valor) {
  for (const opcion& fila : tabla_opciones)
    if (nombre == fila.nombre && con_valor == (fila.valor != nullptr)) return &fila;
  return nullptr;
}

// Every way of writing an option, as the message of an unknown one lists them.
std::string lista_opciones() {
  std::string r;
  for (const opcion& fila : tabla_opciones) {
    if (!r.empty()) r += ", ";
    r += fila.nombre;
    if (fila.valor) r += std::string("=") + fila.valor;
  }
  return r;
}

// The options between the commas, empty ones included.
std::vector<std::string> partir_opciones(const std::string& texto) {
  std::vector<std::string> r;
  std::size_t desde = 0;
  for (std::size_t coma; (coma = texto.find(',', desde)) != std::string::npos; desde = coma + 1)
    r.push_back(texto.substr(desde, coma - desde));
  r.push_back(texto.substr(desde));
  return r;
}

}  // namespace

bool leer_velocidad(const std::string& texto, double& v) {
  if (texto == "max") {
    v = velocidad_sin_limite;
    return true;
  }
  double r;
  if (!real(texto, r) || r < velocidad_minima || r > velocidad_maxima) return false;
  v = r;
  return true;
}

bool analizar_opciones(const std::string& texto, opciones_sim& o, std::string& error) {
  o = opciones_sim{};
  if (texto.empty()) return true;
  std::vector<std::string> vistas;
  for (const std::string& op : partir_opciones(texto)) {
    if (op.empty()) {
      error = "sim: opción vacía en \"" + texto + "\"";
      return false;
    }
    std::size_t igual = op.find('=');
    std::string nombre = op.substr(0, igual);
    if (std::find(vistas.begin(), vistas.end(), nombre) != vistas.end()) {
      error = "sim: opción repetida \"" + nombre + "\"";
      return false;
    }
    vistas.push_back(nombre);
    const opcion* fila = buscar_opcion(nombre, igual != std::string::npos);
    if (!fila) {
      error = "sim: opción desconocida \"" + op + "\" (" + lista_opciones() + ")";
      return false;
    }
    std::string que = fila->leer(igual == std::string::npos ? std::string() : op.substr(igual + 1), o);
    if (!que.empty()) {
      error = "sim: " + que;
      return false;
    }
  }
  if (o.apagada && o.cargada) {
    error = "sim: apagada y cargada no van juntas";
    return false;
  }
  return true;
}

bool analizar_guion(const std::string& texto, const std::string& nombre, std::vector<suceso>& sucesos,
                    std::string& error) {
  sucesos.clear();
  std::istringstream in(texto);
  std::string linea;
  for (unsigned n = 1; std::getline(in, linea); ++n) {
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();
    std::vector<std::string> w = palabras(linea);
    if (w.empty() || w[0][0] == '#') continue;
    auto fallo = [&](const std::string& que) {
      error = "sim: guion " + nombre + ", línea " + std::to_string(n) + ": " + que;
      return false;
    };
    suceso s;
    if (!decimal(w[0], s.ms)) return fallo("\"" + w[0] + "\" no es un tiempo en milisegundos");
    if (w.size() < 2) return fallo("falta el suceso tras el tiempo");
    std::string que = analizar_suceso(w, s);
    if (!que.empty()) return fallo(que);
    sucesos.push_back(s);
  }
  std::stable_sort(sucesos.begin(), sucesos.end(), [](const suceso& a, const suceso& b) { return a.ms < b.ms; });
  return true;
}

bool leer_opciones_sim(const std::string& texto, opciones_sim& o, std::string& error) {
  if (!analizar_opciones(texto, o, error)) return false;
  if (!o.mundo.empty()) {
    auto d = std::make_shared<descripcion_mundo>();
    if (!mundo_leer(o.mundo, *d, error)) {
      error = "sim: " + error;
      return false;
    }
    o.descripcion = std::move(d);
  }
  if (o.guion.empty()) return true;
  std::string contenido, motivo;
  if (leer_fichero_regular(o.guion, std::numeric_limits<std::size_t>::max(), contenido, motivo) != lectura_fichero::leido) {
    error = "sim: no se puede leer el guion " + o.guion + ": " + motivo;
    return false;
  }
  return analizar_guion(contenido, o.guion, o.sucesos, error);
}
