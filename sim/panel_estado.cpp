#include "sim/panel_estado.h"

#include <chrono>
#include <cstdio>

#include "platform/cableado.h"
#include "sim/placa.h"

namespace {

const char* nombre_fase(fase_panel f) {
  switch (f) {
    case fase_panel::apagada: return "apagada";
    case fase_panel::reset: return "reset";
    case fase_panel::firmware: return "firmware";
    case fase_panel::carga: return "carga";
    case fase_panel::programa: return "programa";
  }
  return "apagada";
}

}  // namespace

estado_panel foto_panel(const placa& p, std::uint32_t tramas_pc, std::uint32_t tramas_placa) {
  estado_panel e;
  switch (p.modo) {
    case modo_placa::apagada: e.fase = fase_panel::apagada; break;
    case modo_placa::reset: e.fase = fase_panel::reset; break;
    case modo_placa::firmware:
      e.fase = p.fw.f == firmware::fase::carga ? fase_panel::carga : fase_panel::firmware;
      e.cargados = p.fw.cargados;
      break;
    case modo_placa::programa: e.fase = fase_panel::programa; break;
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
  s.append(",\"rx\":").append(std::to_string(e.tramas_pc));
  s.append(",\"tx\":").append(std::to_string(e.tramas_placa)).append("}");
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

bool tablon_esperar(tablon_panel& t, std::uint64_t& vista, estado_panel& e, int plazo_ms) {
  std::unique_lock lk(t.m);
  if (!t.cambio.wait_for(lk, std::chrono::milliseconds(plazo_ms), [&] { return t.cerrado || t.version != vista; }))
    return false;
  if (t.cerrado) return false;
  e = t.estado;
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
