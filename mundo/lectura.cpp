// The world file: one element a line, `#` to the end of a line a comment, words in
// any case. Every element is checked for what Box2D can step and a student can
// mean; the first fault refuses the file in one line, "PATH:LINE: what is wrong".
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>
#include <string_view>

#include "mundo/mundo.h"
#include "platform/fichero_regular.h"

namespace {

// Bounds that keep a world something Box2D steps well and a panel draws.
constexpr double suelo_min = 20, suelo_max = 5000;          // cm
constexpr double robot_min = 2, robot_max = 100;            // cm
constexpr double velocidad_max = 500;                       // cm/s
constexpr double masa_min = 0.01, masa_max = 100;           // kg
constexpr double lado_min = 0.5;                            // cm, a muro's or a box's side
constexpr double tramo_min = 0.5;                           // cm, a wall's length
constexpr double grosor_min = 0.1, grosor_max = 100;        // cm
constexpr double distancia_max = 500;                       // cm
constexpr double coordenada_max = 2 * suelo_max;            // |x|, |y| of anything
constexpr std::size_t elementos_max = 2000;                 // walls, muros, boxes and lines together
constexpr std::size_t puntos_max = 10000;                   // points of all lines together
constexpr std::size_t sensores_max = 32;
constexpr std::size_t cajas_max = 64;  // each box may touch every other: contacts grow with the square
constexpr std::size_t fichero_max = 1 << 20;                // bytes

struct fallo {
  std::string texto;
};

std::string minusculas(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The words of one line, comment dropped.
std::vector<std::string> palabras(std::string_view linea) {
  std::size_t almohadilla = linea.find('#');
  if (almohadilla != std::string_view::npos) linea = linea.substr(0, almohadilla);
  std::vector<std::string> r;
  std::size_t i = 0;
  while (i < linea.size()) {
    while (i < linea.size() && std::isspace(static_cast<unsigned char>(linea[i]))) ++i;
    std::size_t j = i;
    while (j < linea.size() && !std::isspace(static_cast<unsigned char>(linea[j]))) ++j;
    if (j > i) r.emplace_back(linea.substr(i, j - i));
    i = j;
  }
  return r;
}

// A decimal number as a student writes it: digits, an optional sign and point; no
// exponents, no "inf" or "nan".
bool numero(std::string_view s, double& v) {
  if (s.empty() || s.size() > 24) return false;
  // One sign at most, in front: from_chars would take the "-5" of "+-5".
  bool menos = s.front() == '-';
  if (menos || s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
  auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (menos) v = -v;
  return ec == std::errc() && fin == s.data() + s.size() && std::isfinite(v);
}

// A word of the file as a message quotes it: short, and with no control character
// that could reach the terminal.
std::string cita(const std::string& w) {
  constexpr std::size_t largo_max = 32;
  std::string r;
  for (std::size_t i = 0; i < w.size() && i < largo_max; ++i) {
    auto c = static_cast<unsigned char>(w[i]);
    r.push_back(c < 0x20 || c == 0x7F ? '?' : w[i]);
  }
  // Cut at a character's start, not inside a UTF-8 sequence.
  if (w.size() > largo_max) {
    while (!r.empty() && (static_cast<unsigned char>(r.back()) & 0xC0) == 0x80) r.pop_back();
    if (!r.empty() && static_cast<unsigned char>(r.back()) >= 0xC0) r.pop_back();
    r += "...";
  }
  return r;
}

std::string mostrar(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

// One line's words, taken left to right.
struct renglon {
  std::vector<std::string> w;
  std::size_t i = 1;  // w[0] is the element

  bool quedan() const { return i < w.size(); }
  double num(const char* que) {
    if (!quedan()) throw fallo{std::string("falta ") + que};
    double v;
    if (!numero(w[i], v)) throw fallo{std::string(que) + " no es un número: " + cita(w[i])};
    ++i;
    return v;
  }
  int entero(const char* que, int min, int max) {
    double v = num(que);
    if (v != std::floor(v) || v < min || v > max)
      throw fallo{std::string(que) + " debe ser un número entero de " + std::to_string(min) + " a " +
                  std::to_string(max) + ": " + cita(w[i - 1])};
    return static_cast<int>(v);
  }
  std::string palabra(const char* que) {
    if (!quedan()) throw fallo{std::string("falta ") + que};
    return minusculas(w[i++]);
  }
  void fin() const {
    if (quedan()) throw fallo{"sobra «" + cita(w[i]) + "»"};
  }
};

void entre(double v, double min, double max, const std::string& que) {
  if (v < min || v > max) throw fallo{que + " debe estar entre " + mostrar(min) + " y " + mostrar(max) + ": " + mostrar(v)};
}

double coordenada(renglon& r, const char* que) {
  double v = r.num(que);
  entre(v, -coordenada_max, coordenada_max, que);
  return v;
}

// A "name=value" option, its value in range.
bool opcion(renglon& r, const char* nombre, double min, double max, double& v) {
  const std::string& w = r.w[r.i];
  std::string n = minusculas(w.substr(0, w.find('=')));
  if (n != nombre) return false;
  if (w.find('=') == std::string::npos) throw fallo{std::string(nombre) + " necesita un valor: " + nombre + "=N"};
  std::string valor = w.substr(w.find('=') + 1);
  if (!numero(valor, v)) throw fallo{std::string(nombre) + " no es un número: " + cita(valor)};
  entre(v, min, max, nombre);
  ++r.i;
  return true;
}

// What the file said, with the line each element came from, for the checks that
// need the whole file (the robot's size, the floor's).
struct leido {
  descripcion_mundo d;
  bool suelo = false, robot = false, inicio = false, motor_izq = false, motor_der = false;
  int linea_inicio = 0, linea_robot = 0, linea_suelo = 0;
  std::vector<int> lineas_sensor, lineas_pared, lineas_muro, lineas_caja;
  std::size_t elementos = 0, puntos = 0;
};

void contar(leido& l, std::size_t puntos = 0) {
  if (++l.elementos > elementos_max) throw fallo{"demasiados elementos (más de " + std::to_string(elementos_max) + ")"};
  l.puntos += puntos;
  if (l.puntos > puntos_max) throw fallo{"demasiados puntos de línea (más de " + std::to_string(puntos_max) + ")"};
}

void una_vez(bool& visto, const char* que) {
  if (visto) throw fallo{std::string(que) + " repetido"};
  visto = true;
}

// One reader per kind of element, each taking the words after the element's name.

// suelo ANCHO ALTO
void leer_suelo(renglon& r, leido& l, int numero_linea) {
  descripcion_mundo& d = l.d;
  una_vez(l.suelo, "suelo");
  l.linea_suelo = numero_linea;
  d.ancho = r.num("ANCHO");
  d.alto = r.num("ALTO");
  entre(d.ancho, suelo_min, suelo_max, "ANCHO");
  entre(d.alto, suelo_min, suelo_max, "ALTO");
}

// pared X1 Y1 X2 Y2
void leer_pared(renglon& r, leido& l, int numero_linea) {
  pared_mundo p;
  p.a.x = coordenada(r, "X1");
  p.a.y = coordenada(r, "Y1");
  p.b.x = coordenada(r, "X2");
  p.b.y = coordenada(r, "Y2");
  if (std::hypot(p.b.x - p.a.x, p.b.y - p.a.y) < tramo_min)
    throw fallo{"la pared mide menos de " + mostrar(tramo_min) + " cm"};
  contar(l);
  l.d.paredes.push_back(p);
  l.lineas_pared.push_back(numero_linea);
}

// X Y ANCHO ALTO, as muros and boxes start.
rect_mundo rectangulo(renglon& r) {
  rect_mundo q;
  q.x = coordenada(r, "X");
  q.y = coordenada(r, "Y");
  q.ancho = r.num("ANCHO");
  q.alto = r.num("ALTO");
  entre(q.ancho, lado_min, suelo_max, "ANCHO");
  entre(q.alto, lado_min, suelo_max, "ALTO");
  return q;
}

// muro X Y ANCHO ALTO
void leer_muro(renglon& r, leido& l, int numero_linea) {
  rect_mundo q = rectangulo(r);
  contar(l);
  l.d.muros.push_back(q);
  l.lineas_muro.push_back(numero_linea);
}

// caja X Y ANCHO ALTO [masa=KG]
void leer_caja(renglon& r, leido& l, int numero_linea) {
  rect_mundo q = rectangulo(r);
  contar(l);
  if (l.d.cajas.size() >= cajas_max) throw fallo{"demasiadas cajas (más de " + std::to_string(cajas_max) + ")"};
  caja_mundo c{q, caja_mundo{}.masa};
  while (r.quedan())
    if (!opcion(r, "masa", masa_min, masa_max, c.masa)) throw fallo{"opción desconocida de caja: " + cita(r.w[r.i])};
  l.d.cajas.push_back(c);
  l.lineas_caja.push_back(numero_linea);
}

// linea GROSOR X1 Y1 X2 Y2 [X3 Y3 ...]
void leer_linea(renglon& r, leido& l, int) {
  linea_mundo li;
  li.grosor = r.num("GROSOR");
  entre(li.grosor, grosor_min, grosor_max, "GROSOR");
  while (r.quedan()) {
    punto_mundo p;
    p.x = coordenada(r, "X");
    p.y = coordenada(r, "Y");
    li.puntos.push_back(p);
  }
  if (li.puntos.size() < 2) throw fallo{"una línea necesita al menos dos puntos"};
  contar(l, li.puntos.size());
  l.d.lineas.push_back(std::move(li));
}

// meta X Y ANCHO ALTO
void leer_meta(renglon& r, leido& l, int) {
  rect_mundo q = rectangulo(r);
  contar(l);
  l.d.metas.push_back(q);
}

// inicio X Y RUMBO
void leer_inicio(renglon& r, leido& l, int numero_linea) {
  pose_mundo& p = l.d.inicio;
  una_vez(l.inicio, "inicio");
  l.linea_inicio = numero_linea;
  p.x = coordenada(r, "X");
  p.y = coordenada(r, "Y");
  p.rumbo = r.num("RUMBO");
  entre(p.rumbo, -360, 360, "RUMBO");
}

// robot [largo=CM] [ancho=CM] [via=CM] [velocidad=CM/S] [masa=KG]
void leer_robot(renglon& r, leido& l, int numero_linea) {
  descripcion_mundo& d = l.d;
  una_vez(l.robot, "robot");
  l.linea_robot = numero_linea;
  while (r.quedan()) {
    if (opcion(r, "largo", robot_min, robot_max, d.largo)) continue;
    if (opcion(r, "ancho", robot_min, robot_max, d.ancho_robot)) continue;
    if (opcion(r, "via", 1, robot_max, d.via)) continue;
    if (opcion(r, "velocidad", 0.1, velocidad_max, d.velocidad)) continue;
    if (opcion(r, "masa", masa_min, masa_max, d.masa)) continue;
    throw fallo{"opción desconocida de robot: " + cita(r.w[r.i])};
  }
}

// motor izquierda|derecha N [DERECHA|IZQUIERDA]
void leer_motor(renglon& r, leido& l, int) {
  std::string rueda = r.palabra("la rueda (izquierda o derecha)");
  if (rueda != "izquierda" && rueda != "derecha") throw fallo{"la rueda debe ser izquierda o derecha: " + cita(r.w[r.i - 1])};
  bool izquierda = rueda == "izquierda";
  rueda_mundo m;
  m.motor = r.entero("el motor", 1, 4);
  if (r.quedan()) {
    std::string s = r.palabra("el sentido");
    if (s != "derecha" && s != "izquierda") throw fallo{"el sentido debe ser DERECHA o IZQUIERDA: " + cita(r.w[r.i - 1])};
    m.adelante_derecha = s == "derecha";
  }
  una_vez(izquierda ? l.motor_izq : l.motor_der, izquierda ? "motor izquierda" : "motor derecha");
  (izquierda ? l.d.izquierda : l.d.derecha) = m;
}

// Every sensor starts with its input.
sensor_mundo& nuevo_sensor(renglon& r, leido& l, int numero_linea, tipo_sensor tipo) {
  sensor_mundo s;
  s.tipo = tipo;
  s.entrada = r.entero("ENTRADA", 1, 8);
  if (l.d.sensores.size() >= sensores_max) throw fallo{"demasiados sensores (más de " + std::to_string(sensores_max) + ")"};
  l.lineas_sensor.push_back(numero_linea);
  return l.d.sensores.emplace_back(s);
}

// parachoques ENTRADA LADO
void leer_parachoques(renglon& r, leido& l, int numero_linea) {
  sensor_mundo& s = nuevo_sensor(r, l, numero_linea, tipo_sensor::parachoques);
  std::string lado = r.palabra("LADO");
  if (!lado_por_nombre(lado, s.lado)) throw fallo{"lado desconocido: " + cita(r.w[r.i - 1]) + " (" + lista_lados() + ")"};
}

// sensor_linea ENTRADA X Y
void leer_sensor_linea(renglon& r, leido& l, int numero_linea) {
  sensor_mundo& s = nuevo_sensor(r, l, numero_linea, tipo_sensor::linea);
  s.x = r.num("X");
  s.y = r.num("Y");
}

// obstaculo ENTRADA DISTANCIA [X Y RUMBO]
void leer_obstaculo(renglon& r, leido& l, int numero_linea) {
  sensor_mundo& s = nuevo_sensor(r, l, numero_linea, tipo_sensor::obstaculo);
  s.distancia = r.num("DISTANCIA");
  entre(s.distancia, 0.1, distancia_max, "DISTANCIA");
  s.x = std::nan("");  // the middle of the front edge, once the robot's size is known
  if (r.quedan()) {
    s.x = r.num("X");
    s.y = r.num("Y");
    s.rumbo = r.num("RUMBO");
    entre(s.rumbo, -360, 360, "RUMBO");
  }
}

using lector = void (*)(renglon&, leido&, int);
constexpr std::pair<std::string_view, lector> lectores[] = {
    {"suelo", leer_suelo},   {"pared", leer_pared},   {"muro", leer_muro},
    {"caja", leer_caja},     {"linea", leer_linea},   {"inicio", leer_inicio},
    {"robot", leer_robot},   {"motor", leer_motor},   {"parachoques", leer_parachoques},
    {"sensor_linea", leer_sensor_linea}, {"obstaculo", leer_obstaculo}, {"meta", leer_meta},
};

// One line of the file: the element's reader, and nothing left over.
void elemento(renglon& r, leido& l, int numero_linea) {
  std::string e = minusculas(r.w[0]);
  auto it = std::find_if(std::begin(lectores), std::end(lectores), [&](const auto& p) { return p.first == e; });
  if (it == std::end(lectores)) throw fallo{"elemento desconocido: " + cita(r.w[0])};
  it->second(r, l, numero_linea);
  r.fin();
}

// Where the bodies stand at the start, as plane figures: a rectangle's four corners,
// a wall's two ends.
using figura = std::vector<punto_mundo>;

figura rectangulo_de(const rect_mundo& q) {
  return {{q.x, q.y}, {q.x + q.ancho, q.y}, {q.x + q.ancho, q.y + q.alto}, {q.x, q.y + q.alto}};
}

figura robot_de(const descripcion_mundo& d) {
  double c = std::cos(d.inicio.rumbo * std::numbers::pi / 180), s = std::sin(d.inicio.rumbo * std::numbers::pi / 180);
  figura f;
  for (auto [fx, fy] : {std::pair{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}) {
    double x = fx * d.largo / 2, y = fy * d.ancho_robot / 2;
    f.push_back({d.inicio.x + x * c - y * s, d.inicio.y + x * s + y * c});
  }
  return f;
}

// Whether two convex figures overlap by more than a touch: no axis (an edge's
// normal of either) separates them. Bodies that only touch may start so.
bool se_solapan(const figura& a, const figura& b) {
  constexpr double toque = 0.01;  // cm
  for (const figura* f : {&a, &b}) {
    for (std::size_t i = 0; i < f->size(); ++i) {
      const punto_mundo &p = (*f)[i], &q = (*f)[(i + 1) % f->size()];
      double nx = q.y - p.y, ny = p.x - q.x, l = std::hypot(nx, ny);
      if (l == 0) continue;
      nx /= l, ny /= l;
      auto extremos = [&](const figura& g) {
        double lo = INFINITY, hi = -INFINITY;
        for (const punto_mundo& v : g) lo = std::min(lo, v.x * nx + v.y * ny), hi = std::max(hi, v.x * nx + v.y * ny);
        return std::pair{lo, hi};
      };
      auto [alo, ahi] = extremos(a);
      auto [blo, bhi] = extremos(b);
      // How far apart they would have to move along this axis (a wall has no depth).
      if (std::min(ahi - blo, bhi - alo) <= toque) return false;
    }
  }
  return true;
}

bool dentro_del_suelo(const figura& f, const descripcion_mundo& d) {
  constexpr double toque = 0.01;
  return std::all_of(f.begin(), f.end(), [&](const punto_mundo& p) {
    return p.x >= -toque && p.y >= -toque && p.x <= d.ancho + toque && p.y <= d.alto + toque;
  });
}

// A fault found once the whole file is read, at the line it belongs to.
struct fallo_en {
  int linea;
  std::string texto;
};

std::string suelo_texto(const descripcion_mundo& d) { return "suelo de " + mostrar(d.ancho) + " x " + mostrar(d.alto); }

// The robot fits on its floor, and starts on it, clear of muros, boxes and walls.
void comprobar_robot(const leido& l) {
  const descripcion_mundo& d = l.d;
  // Without an inicio line the robot starts at the floor's centre: the fault is the other body's line.
  auto linea = [&](int otra) { return l.inicio ? l.linea_inicio : otra; };
  if (std::max(d.largo, d.ancho_robot) > std::min(d.ancho, d.alto))
    throw fallo_en{l.robot ? l.linea_robot : l.linea_inicio,
                   "el robot de " + mostrar(d.largo) + " x " + mostrar(d.ancho_robot) + " cm no cabe en el " + suelo_texto(d)};
  if (d.inicio.x < 0 || d.inicio.x > d.ancho || d.inicio.y < 0 || d.inicio.y > d.alto)
    throw fallo_en{l.linea_inicio, "el inicio queda fuera del " + suelo_texto(d)};
  figura robot = robot_de(d);
  if (!dentro_del_suelo(robot, d)) throw fallo_en{linea(l.linea_suelo), "el robot sale en parte fuera del " + suelo_texto(d)};
  for (std::size_t i = 0; i < d.muros.size(); ++i)
    if (se_solapan(robot, rectangulo_de(d.muros[i])))
      throw fallo_en{linea(l.lineas_muro[i]), "el robot sale dentro del muro de la línea " + std::to_string(l.lineas_muro[i])};
  for (std::size_t i = 0; i < d.cajas.size(); ++i)
    if (se_solapan(robot, rectangulo_de(d.cajas[i].r)))
      throw fallo_en{linea(l.lineas_caja[i]), "el robot sale dentro de la caja de la línea " + std::to_string(l.lineas_caja[i])};
  for (std::size_t i = 0; i < d.paredes.size(); ++i)
    if (se_solapan(robot, {d.paredes[i].a, d.paredes[i].b}))
      throw fallo_en{linea(l.lineas_pared[i]), "el robot sale cruzando la pared de la línea " + std::to_string(l.lineas_pared[i])};
}

// Each box starts on the floor, clear of the other boxes, the muros and the walls.
void comprobar_cajas(const leido& l) {
  const descripcion_mundo& d = l.d;
  for (std::size_t i = 0; i < d.cajas.size(); ++i) {
    figura caja = rectangulo_de(d.cajas[i].r);
    int linea = l.lineas_caja[i];
    if (!dentro_del_suelo(caja, d)) throw fallo_en{linea, "la caja queda en parte fuera del " + suelo_texto(d)};
    for (std::size_t k = 0; k < i; ++k)
      if (se_solapan(caja, rectangulo_de(d.cajas[k].r)))
        throw fallo_en{linea, "la caja se solapa con la caja de la línea " + std::to_string(l.lineas_caja[k])};
    for (std::size_t k = 0; k < d.muros.size(); ++k)
      if (se_solapan(caja, rectangulo_de(d.muros[k])))
        throw fallo_en{linea, "la caja se solapa con el muro de la línea " + std::to_string(l.lineas_muro[k])};
    for (std::size_t k = 0; k < d.paredes.size(); ++k)
      if (se_solapan(caja, {d.paredes[k].a, d.paredes[k].b}))
        throw fallo_en{linea, "la caja cruza la pared de la línea " + std::to_string(l.lineas_pared[k])};
  }
}

// The default sensors, or the declared ones placed and checked against the body.
void colocar_sensores(leido& l) {
  descripcion_mundo& d = l.d;
  if (d.sensores.empty()) {
    double x = d.largo / 2 - 1;
    d.sensores = {
        {tipo_sensor::parachoques, 1, lado_robot::delante_izquierda, 0, 0, 0, 0},
        {tipo_sensor::parachoques, 2, lado_robot::delante_derecha, 0, 0, 0, 0},
        {tipo_sensor::linea, 3, lado_robot::delante, x, 3, 0, 0},
        {tipo_sensor::linea, 4, lado_robot::delante, x, -3, 0, 0},
    };
    return;
  }
  for (std::size_t i = 0; i < d.sensores.size(); ++i) {
    sensor_mundo& s = d.sensores[i];
    if (s.tipo == tipo_sensor::obstaculo && std::isnan(s.x)) {
      s.x = d.largo / 2;
      s.y = 0;
    }
    if (s.tipo == tipo_sensor::parachoques) continue;
    if (std::abs(s.x) > d.largo / 2 || std::abs(s.y) > d.ancho_robot / 2)
      throw fallo_en{l.lineas_sensor[i], "el sensor queda fuera del robot de " + mostrar(d.largo) + " x " +
                                             mostrar(d.ancho_robot) + " cm"};
  }
}

// The checks that need the whole file.
void completar(leido& l) {
  if (!l.inicio) l.d.inicio = pose_mundo{l.d.ancho / 2, l.d.alto / 2, 0};
  comprobar_robot(l);
  comprobar_cajas(l);
  colocar_sensores(l);
}

}  // namespace

bool mundo_analizar(const std::string& texto, const std::string& nombre, descripcion_mundo& d, std::string& error) {
  leido l;
  int n = 0;
  std::size_t i = 0;
  while (i <= texto.size()) {
    std::size_t fin = texto.find('\n', i);
    if (fin == std::string::npos) fin = texto.size();
    std::string_view linea(texto.data() + i, fin - i);
    ++n;
    i = fin + 1;
    if (linea.find('\0') != std::string_view::npos) {
      error = nombre + ":" + std::to_string(n) + ": carácter nulo";
      return false;
    }
    renglon r{palabras(linea)};
    if (r.w.empty()) continue;
    try {
      elemento(r, l, n);
    } catch (const fallo& f) {
      error = nombre + ":" + std::to_string(n) + ": " + f.texto;
      return false;
    }
  }
  try {
    completar(l);
  } catch (const fallo_en& f) {
    error = nombre + ":" + std::to_string(f.linea) + ": " + f.texto;
    return false;
  }
  error.clear();
  d = std::move(l.d);
  return true;
}

bool mundo_leer(const std::string& ruta, descripcion_mundo& d, std::string& error) {
  std::string texto, motivo;
  switch (leer_fichero_regular(ruta, fichero_max, texto, motivo)) {
    case lectura_fichero::leido:
      break;
    case lectura_fichero::no_abre:
      error = ruta + ": no se puede abrir: " + motivo;
      return false;
    case lectura_fichero::no_lee:
      error = ruta + ": no se puede leer: " + motivo;
      return false;
    case lectura_fichero::demasiado_grande:
      error = ruta + ": el mundo pasa de " + std::to_string(fichero_max) + " bytes";
      return false;
  }
  // An editor's UTF-8 byte-order mark at the very start is no part of the world.
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  if (texto.starts_with(bom)) texto.erase(0, bom.size());
  return mundo_analizar(texto, ruta, d, error);
}
