#include "sim/mundo_placa.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/consola.h"
#include "sim/panel_estado.h"

namespace {

// While something moves, its pose goes into the trace at least this often.
constexpr instante cada_traza = 100'000'000;

// Poses compare as the trace prints them, so that a body at rest never shows again.
pose_mundo redondeada(const pose_mundo& p) {
  auto r = [](double v) { return std::round(v * 100) / 100; };
  return {r(p.x), r(p.y), r(p.rumbo)};
}

void trazar_robot(mundo_placa& w, instante t) {
  w.robot_trazado = redondeada(mundo_robot(*w.m));
  w.robot_cuando = t;
  w.sensores_trazados = mundo_sensores(*w.m);
  traza_pose(w.tr, t, "robot", 0, w.robot_trazado.x, w.robot_trazado.y, w.robot_trazado.rumbo);
}

// What moved since the trace last showed it: everything when `todo`, else what has
// waited its time, what came to rest, and the robot whenever a sensor changed.
void trazar(mundo_placa& w, instante t, bool todo) {
  bool quieto = mundo_proximo_paso(*w.m) == std::numeric_limits<std::int64_t>::max();
  pose_mundo r = redondeada(mundo_robot(*w.m));
  bool cambia = r != w.robot_trazado;
  if (todo || mundo_sensores(*w.m) != w.sensores_trazados ||
      (cambia && (quieto || t - w.robot_cuando >= cada_traza)))
    trazar_robot(w, t);
  std::vector<pose_mundo> cajas = mundo_cajas(*w.m);
  for (std::size_t i = 0; i < cajas.size(); ++i) {
    pose_mundo c = redondeada(cajas[i]);
    if (c == w.cajas_trazadas[i] && !todo) continue;
    if (!todo && !quieto && t - w.cajas_cuando[i] < cada_traza) continue;
    w.cajas_trazadas[i] = c;
    w.cajas_cuando[i] = t;
    traza_pose(w.tr, t, "caja", static_cast<int>(i + 1), c.x, c.y, c.rumbo);
  }
}

long long milisegundos(instante t) { return static_cast<long long>((t + 500'000) / 1'000'000); }

// Each goal reached: in the trace at its step's time, and one line on the console.
void anotar_metas(mundo_placa& w) {
  for (const llegada_meta& l : mundo_tomar_metas(*w.m)) {
    w.metas[static_cast<std::size_t>(l.n - 1)] = l.t;
    traza_numerado(w.tr, l.t, "meta", l.n);
    // In whole milliseconds, as the panel shows it too.
    long long ms = milisegundos(l.t);
    char linea[96];
    std::snprintf(linea, sizeof linea, "El robot ha llegado a la meta %d a los %lld.%03lld s", l.n, ms / 1000, ms % 1000);
    consola_aviso(13, linea);
  }
}

}  // namespace

void mundo_placa_iniciar(mundo_placa& w, const descripcion_mundo& d, traza* tr) {
  w.m = mundo_crear(d);
  w.tr = tr;
  w.fijo = std::make_shared<const std::string>(mundo_json(d));
  w.robot_trazado = redondeada(mundo_robot(*w.m));
  w.sensores_trazados = mundo_sensores(*w.m);
  for (const pose_mundo& c : mundo_cajas(*w.m)) w.cajas_trazadas.push_back(redondeada(c));
  w.cajas_cuando.assign(w.cajas_trazadas.size(), 0);
  w.metas.assign(d.metas.size(), -1);
}

instante mundo_placa_proximo(const mundo_placa& w) {
  std::int64_t t = mundo_proximo_paso(*w.m);
  return t == std::numeric_limits<std::int64_t>::max() ? siempre : t;
}

void mundo_placa_motores(mundo_placa& w, std::uint8_t portb, instante t) { mundo_fijar_motores(*w.m, portb, t); }

void mundo_placa_paso(mundo_placa& w, instante t) {
  mundo_avanzar(*w.m, t);
  anotar_metas(w);
  trazar(w, t, false);
}

void mundo_placa_mover(mundo_placa& w, const pose_mundo& p, instante t) {
  mundo_mover_robot(*w.m, p);
  trazar_robot(w, t);
}

void mundo_placa_reiniciar(mundo_placa& w, instante t) {
  mundo_reiniciar(*w.m);
  w.metas.assign(w.metas.size(), -1);
  // A robot back at its start leaves no trail behind.
  mundo_placa_borrar_rastro(w, t);
  trazar(w, t, true);
}

void mundo_placa_borrar_rastro(mundo_placa& w, instante t) {
  ++w.rastro;
  traza_valor(w.tr, t, "rastro", w.rastro);
}

std::uint8_t mundo_placa_entradas(const mundo_placa& w) { return mundo_entradas(*w.m); }

void foto_mundo(const mundo_placa& w, estado_panel& e) {
  e.mundo = w.fijo;
  e.robot = redondeada(mundo_robot(*w.m));
  e.ruedas = mundo_ruedas(*w.m);
  e.patina = mundo_patina(*w.m);
  e.metas = w.metas;
  e.sensores = mundo_sensores(*w.m);
  e.cajas = mundo_cajas(*w.m);
  for (pose_mundo& c : e.cajas) c = redondeada(c);
  e.rastro = w.rastro;
}
