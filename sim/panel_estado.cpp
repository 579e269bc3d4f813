#include "sim/panel_estado.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "platform/cableado.h"
#include "sim/placa.h"

namespace {

const char* nombre_fase(fase_panel f) {
  switch (f) {
    case fase_panel::apagada: return "apagada";
    case fase_panel::reset: return "reset";
    case fase_panel::firmware: return "firmware";
    case fase_panel::carga: return "carga";
    case fase_panel::servidor: return "servidor";
    case fase_panel::programa: return "programa";
  }
  return "apagada";
}

// The server keeps its few variables and its stack in RAM beside its code; anything
// that leaves more of the image than this changed is another program.
constexpr int bytes_cambiados_maximos = 32;

// Whether the chip runs the server program: from RAM, and RAM still holds its image.
bool corre_servidor(const placa& p, const std::uint16_t* servidor) {
  if (!servidor || p.cpu.pc >= p.ram.size()) return false;
  int cambiados = 0;
  for (std::size_t i = 0; i < p.ram.size(); ++i) cambiados += p.ram[i] != (servidor[i] & 0xFF);
  return cambiados <= bytes_cambiados_maximos;
}

// A length or an angle as JSON: two decimals at most, no trailing zeros.
std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  std::string r = b;
  while (r.back() == '0') r.pop_back();
  if (r.back() == '.') r.pop_back();
  return r == "-0" ? "0" : r;
}

// [a,b,...]
std::string numeros(std::initializer_list<double> v) {
  std::string r = "[";
  for (double x : v) {
    if (r.size() > 1) r.push_back(',');
    r.append(num(x));
  }
  r.push_back(']');
  return r;
}

// "x":..,"y":..,"rumbo":..
std::string pose_json(const pose_mundo& p) {
  std::string r = "\"x\":";
  r.append(num(p.x)).append(",\"y\":").append(num(p.y)).append(",\"rumbo\":").append(num(p.rumbo));
  return r;
}

const char* nombre_tipo(tipo_sensor t) {
  switch (t) {
    case tipo_sensor::parachoques: return "parachoques";
    case tipo_sensor::linea: return "linea";
    case tipo_sensor::obstaculo: return "obstaculo";
  }
  return "linea";
}

// A value of the world's description as JSON: the shortest text that reads back as
// the same double, so that the page can write the file back unchanged.
std::string exacto(double v) {
  char b[32];
  auto [fin, ec] = std::to_chars(b, b + sizeof b, v == 0 ? 0.0 : v);
  return ec == std::errc() ? std::string(b, fin) : "0";
}

// [a,b,...], exact
std::string exactos(std::initializer_list<double> v) {
  std::string r = "[";
  for (double x : v) {
    if (r.size() > 1) r.push_back(',');
    r.append(exacto(x));
  }
  r.push_back(']');
  return r;
}

}  // namespace

estado_panel foto_panel(const placa& p, const std::uint16_t* servidor, std::uint32_t tramas_pc,
                        std::uint32_t tramas_placa) {
  estado_panel e;
  switch (p.modo) {
    case modo_placa::apagada: e.fase = fase_panel::apagada; break;
    case modo_placa::reset: e.fase = fase_panel::reset; break;
    case modo_placa::firmware:
      e.fase = p.fw.f == firmware::fase::carga ? fase_panel::carga : fase_panel::firmware;
      e.cargados = p.fw.cargados;
      break;
    case modo_placa::programa:
      e.fase = corre_servidor(p, servidor) ? fase_panel::servidor : fase_panel::programa;
      break;
  }
  // Only pins that are outputs drive a lamp or a motor: PA3-PA6 always, PA7 with
  // DDRA7 in PACTL, port B always, port D where DDRD says so.
  std::uint8_t salidas_a = (p.t.pactl & pactl_ddra7) ? 0xF8 : 0x78;
  e.pines = placa_pines(p);
  e.pines[puerto_a] &= salidas_a;
  e.tramas_pc = tramas_pc;
  e.tramas_placa = tramas_placa;
  return e;
}

std::string estado_json(const estado_panel& e) {
  auto bit = [&](std::int16_t npuerto, std::int16_t mascara) {
    return (e.pines[static_cast<std::size_t>(npuerto)] & mascara) != 0;
  };
  std::string s;
  auto lista = [&](const char* nombre, std::size_t n, auto elemento) {
    s.append(",\"").append(nombre).append("\":[");
    for (std::size_t i = 0; i < n; ++i) {
      if (i) s.push_back(',');
      s.append(elemento(i));
    }
    s.push_back(']');
  };
  s.append("{\"fase\":\"").append(nombre_fase(e.fase)).append("\",\"cargados\":").append(std::to_string(e.cargados));
  lista("puertos", e.pines.size(), [&](std::size_t i) { return std::to_string(e.pines[i]); });
  lista("salidas", bit_salida.size(),
        [&](std::size_t i) { return std::string(bit(bit_salida[i].npuerto, bit_salida[i].mascara) ? "1" : "0"); });
  lista("motores", bit_motor.size(), [&](std::size_t i) {
    const tipo_bit_mot& m = bit_motor[i];
    return std::string(!bit(m.npuerto, m.mascara_on)      ? "\"off\""
                       : bit(m.npuerto, m.mascara_sent) ? "\"derecha\""
                                                        : "\"izquierda\"");
  });
  // Inputs are active low: a pin pulled low is an input that is on.
  lista("entradas", bit_entrada.size(),
        [&](std::size_t i) { return std::string(bit(bit_entrada[i].npuerto, bit_entrada[i].mascara) ? "0" : "1"); });
  lista("fijadas", bit_entrada.size(), [&](std::size_t i) { return std::string(e.fijadas >> i & 1 ? "1" : "0"); });
  s.append(",\"rx\":").append(std::to_string(e.tramas_pc));
  s.append(",\"tx\":").append(std::to_string(e.tramas_placa));
  char reloj[96];
  if (std::isinf(e.velocidad))
    std::snprintf(reloj, sizeof reloj, ",\"tiempo\":%.3f,\"velocidad\":\"max\"", static_cast<double>(e.tiempo) / 1e9);
  else
    std::snprintf(reloj, sizeof reloj, ",\"tiempo\":%.3f,\"velocidad\":%g", static_cast<double>(e.tiempo) / 1e9,
                  e.velocidad);
  s.append(reloj).append(",\"congelado\":").append(e.congelado ? "true" : "false");
  if (e.mundo) {
    s.append(",\"mundo\":").append(*e.mundo);
    s.append(",\"robot\":{").append(pose_json(e.robot));
    s.append(",\"ruedas\":[").append(std::to_string(e.ruedas[0])).append(",").append(std::to_string(e.ruedas[1]));
    s.push_back(']');
    s.append(",\"patina\":").append(e.patina ? "true" : "false");
    lista("sensores", e.sensores.size(), [&](std::size_t i) { return std::string(e.sensores[i] ? "true" : "false"); });
    s.push_back('}');
    lista("cajas", e.cajas.size(), [&](std::size_t i) { return numeros({e.cajas[i].x, e.cajas[i].y, e.cajas[i].rumbo}); });
    // Seconds of board time at which each goal was reached, null while it is not.
    lista("metas", e.metas.size(), [&](std::size_t i) {
      // In whole milliseconds, as the console says it.
      return e.metas[i] < 0 ? std::string("null") : exacto(static_cast<double>((e.metas[i] + 500'000) / 1'000'000) / 1e3);
    });
    s.append(",\"rastro\":").append(std::to_string(e.rastro));
  }
  s.push_back('}');
  return s;
}

std::string mundo_json(const descripcion_mundo& d) {
  // Built by appending only: GCC 12 at -O3 warns falsely on a literal + a string.
  std::string s;
  auto lista = [&](const char* nombre, std::size_t n, auto elemento) {
    s.append(",\"").append(nombre).append("\":[");
    for (std::size_t i = 0; i < n; ++i) {
      if (i) s.push_back(',');
      elemento(i);
    }
    s.push_back(']');
  };
  auto campo = [&](const char* nombre, double v) { s.append(",\"").append(nombre).append("\":").append(exacto(v)); };
  auto rect = [&](const rect_mundo& r) { s.append(exactos({r.x, r.y, r.ancho, r.alto})); };
  s.append("{\"suelo\":").append(exactos({d.ancho, d.alto}));
  lista("paredes", d.paredes.size(), [&](std::size_t i) {
    const pared_mundo& p = d.paredes[i];
    s.append(exactos({p.a.x, p.a.y, p.b.x, p.b.y}));
  });
  lista("muros", d.muros.size(), [&](std::size_t i) { rect(d.muros[i]); });
  lista("lineas", d.lineas.size(), [&](std::size_t i) {
    const linea_mundo& l = d.lineas[i];
    s.append("{\"grosor\":").append(exacto(l.grosor)).append(",\"puntos\":[");
    for (std::size_t k = 0; k < l.puntos.size(); ++k) {
      if (k) s.push_back(',');
      s.append(exactos({l.puntos[k].x, l.puntos[k].y}));
    }
    s.append("]}");
  });
  // Where each box starts; where it is now is the state's "cajas".
  lista("cajas", d.cajas.size(), [&](std::size_t i) {
    const caja_mundo& c = d.cajas[i];
    s.append("{\"x\":").append(exacto(c.r.x));
    campo("y", c.r.y);
    campo("ancho", c.r.ancho);
    campo("alto", c.r.alto);
    campo("masa", c.masa);
    campo("roce", roce_caja);
    s.push_back('}');
  });
  lista("metas", d.metas.size(), [&](std::size_t i) { rect(d.metas[i]); });
  s.append(",\"inicio\":{\"x\":").append(exacto(d.inicio.x));
  campo("y", d.inicio.y);
  campo("rumbo", d.inicio.rumbo);
  s.append("},\"robot\":{\"largo\":").append(exacto(d.largo));
  campo("ancho", d.ancho_robot);
  campo("via", d.via);
  campo("velocidad", d.velocidad);
  campo("masa", d.masa);
  campo("agarre", agarre_ruedas);
  s.push_back('}');
  auto motor = [&](const char* nombre, const rueda_mundo& r) {
    s.append("\"").append(nombre).append("\":{\"motor\":").append(std::to_string(r.motor));
    s.append(",\"adelante\":\"").append(r.adelante_derecha ? "DERECHA" : "IZQUIERDA").append("\"}");
  };
  s.append(",\"motores\":{");
  motor("izquierda", d.izquierda);
  s.push_back(',');
  motor("derecha", d.derecha);
  s.push_back('}');
  lista("sensores", d.sensores.size(), [&](std::size_t i) {
    const sensor_mundo& e = d.sensores[i];
    s.append("{\"tipo\":\"").append(nombre_tipo(e.tipo)).append("\",\"entrada\":").append(std::to_string(e.entrada));
    switch (e.tipo) {
      case tipo_sensor::parachoques: {
        // The stretch of the outline it covers, for the page to draw.
        tramo_robot t = tramo_parachoques(d, e.lado);
        s.append(",\"lado\":\"").append(nombre_lado(e.lado)).append("\",\"tramo\":");
        s.append(exactos({t.a.x, t.a.y, t.b.x, t.b.y}));
        break;
      }
      case tipo_sensor::linea:
        campo("x", e.x);
        campo("y", e.y);
        break;
      case tipo_sensor::obstaculo:
        campo("distancia", e.distancia);
        campo("x", e.x);
        campo("y", e.y);
        campo("rumbo", e.rumbo);
        break;
    }
    s.push_back('}');
  });
  s.push_back('}');
  return s;
}

void tablon_publicar(tablon_panel& t, const estado_panel& e) {
  {
    std::lock_guard lk(t.m);
    t.estado = e;
    ++t.version;
  }
  t.cambio.notify_all();
}

void tablon_fijar(tablon_panel& t, std::uint8_t fijadas) {
  {
    std::lock_guard lk(t.m);
    t.fijadas = fijadas;
    ++t.version;
  }
  t.cambio.notify_all();
}

bool tablon_esperar(tablon_panel& t, std::uint64_t& vista, estado_panel& e, int plazo_ms) {
  std::unique_lock lk(t.m);
  if (!t.cambio.wait_for(lk, std::chrono::milliseconds(plazo_ms), [&] { return t.cerrado || t.version != vista; }))
    return false;
  if (t.cerrado) return false;
  e = t.estado;
  e.fijadas = t.fijadas;
  vista = t.version;
  return true;
}

void tablon_cerrar(tablon_panel& t) {
  {
    std::lock_guard lk(t.m);
    t.cerrado = true;
  }
  t.cambio.notify_all();
}

bool tablon_cerrado(tablon_panel& t) {
  std::lock_guard lk(t.m);
  return t.cerrado;
}
