#include "sim/vcd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/cableado.h"
#include "platform/ruta.h"

namespace {

// Where a signal's level comes from: a port (index as in the board's wiring), DTR, or a wire.
enum class fuente : std::uint8_t { puerto_a, puerto_b, puerto_c, puerto_d, dtr, txd_pc, txd_placa };

struct senal {
  std::string nombre;
  fuente f;
  std::uint8_t mascara;  // the signal's bit, for a port
};

struct estado {
  pines p;
  bool alto_pc, alto_placa;
};

bool nivel(const senal& s, const estado& e) {
  switch (s.f) {
    case fuente::dtr: return e.p.dtr;
    case fuente::txd_pc: return e.alto_pc;
    case fuente::txd_placa: return e.alto_placa;
    default: return e.p.puertos[static_cast<std::size_t>(s.f)] & s.mascara;
  }
}

fuente de_puerto(std::int16_t npuerto) { return static_cast<fuente>(npuerto); }
std::uint8_t bit(std::int16_t mascara) { return static_cast<std::uint8_t>(mascara); }

// Every signal of the dump, in the order of its declaration; the board's wiring names the lines.
// The ports go bit by bit, "PORTA [7]" to "PORTA [0]": GTKWave joins them into one
// 8-bit vector, and sigrok's VCD reader, which takes one-bit values only, reads them too.
const std::vector<senal>& senales() {
  static const std::vector<senal> tabla = [] {
    std::vector<senal> t;
    const char* const puertos[] = {"PORTA", "PORTB", "PORTC", "PORTD"};
    for (std::int16_t p = puerto_a; p <= puerto_d; ++p)
      for (int b = 7; b >= 0; --b) {
        fuente f = de_puerto(p);
        // PD0 and PD1 are the SCI's RxD and TxD: they show the wires.
        if (p == puerto_d && b == 0) f = fuente::txd_pc;
        if (p == puerto_d && b == 1) f = fuente::txd_placa;
        std::string nombre = std::string(puertos[p]) + " [" + std::to_string(b) + "]";
        t.push_back({nombre, f, static_cast<std::uint8_t>(1u << b)});
      }
    for (std::size_t n = 0; n < bit_salida.size(); ++n)
      t.push_back({"SALIDA_" + std::to_string(n + 1), de_puerto(bit_salida[n].npuerto), bit(bit_salida[n].mascara)});
    for (std::size_t n = 0; n < bit_motor.size(); ++n) {
      const tipo_bit_mot& m = bit_motor[n];
      t.push_back({"MOTOR_" + std::to_string(n + 1) + "_ON", de_puerto(m.npuerto), bit(m.mascara_on)});
      t.push_back({"MOTOR_" + std::to_string(n + 1) + "_DERECHA", de_puerto(m.npuerto), bit(m.mascara_sent)});
    }
    for (std::size_t n = 0; n < bit_entrada.size(); ++n)
      t.push_back({"ENTRADA_" + std::to_string(n + 1), de_puerto(bit_entrada[n].npuerto), bit(bit_entrada[n].mascara)});
    t.push_back({"DTR", fuente::dtr, 0});
    t.push_back({"TXD_PC", fuente::txd_pc, 0});
    t.push_back({"TXD_PLACA", fuente::txd_placa, 0});
    return t;
  }();
  return tabla;
}

// One printable character per signal, from '!' on: fewer signals than characters.
char codigo(std::size_t i) { return static_cast<char>('!' + i); }

instante proximo_borde(const onda& o, bool alto) {
  if (o.bajos.empty()) return siempre;
  return alto ? o.bajos.front().inicio : o.bajos.front().fin;
}

void pasar_borde(onda& o, bool& alto, instante t) {
  if (proximo_borde(o, alto) != t) return;
  if (alto) {
    alto = false;
  } else {
    alto = true;
    o.bajos.pop_front();
  }
}

// The signals whose level differs between what the file shows and `e`, at `t`.
bool escribir_cambios(vcd& v, instante t, const estado& e) {
  const estado antes{v.escritos, v.alto_pc, v.alto_placa};
  const std::vector<senal>& s = senales();
  bool marca = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    bool n = nivel(s[i], e);
    if (n == nivel(s[i], antes)) continue;
    if (!marca && t > v.escrito) {
      std::fprintf(v.f.get(), "#%lld\n", static_cast<long long>(t));
      v.escrito = t;
    }
    marca = true;
    std::fprintf(v.f.get(), "%c%c\n", n ? '1' : '0', codigo(i));
  }
  v.escritos = e.p;
  v.alto_pc = e.alto_pc;
  v.alto_placa = e.alto_placa;
  return marca;
}

}  // namespace

bool vcd_abrir(vcd& v, const std::string& ruta, std::string& error) {
  v = vcd{};
  // Binary: a line ends in "\n" on every system.
  v.f.reset(abrir_fichero(ruta, "wb"));
  if (!v.f) {
    error = "sim: no se puede crear el volcado de ondas " + ruta + ": " + std::strerror(errno);
    return false;
  }
  std::FILE* f = v.f.get();
  std::fputs("$version intvelko $end\n$timescale 1 ns $end\n$scope module velko $end\n", f);
  const std::vector<senal>& s = senales();
  for (std::size_t i = 0; i < s.size(); ++i)
    std::fprintf(f, "$var wire 1 %c %s $end\n", codigo(i), s[i].nombre.c_str());
  std::fputs("$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n", f);
  const estado e{v.escritos, v.alto_pc, v.alto_placa};
  for (std::size_t i = 0; i < s.size(); ++i) std::fprintf(f, "%c%c\n", nivel(s[i], e) ? '1' : '0', codigo(i));
  std::fputs("$end\n", f);
  std::fflush(f);
  return true;
}

void vcd_pines(vcd* v, instante t, const pines& p) {
  if (!v || !v->f || p == v->ultimos) return;
  v->ultimos = p;
  v->pendientes.push_back({t, p});
}

void vcd_volcar(vcd* v, instante hasta) {
  if (!v || !v->f) return;
  estado e{v->escritos, v->alto_pc, v->alto_placa};
  bool algo = false;
  for (;;) {
    instante t = std::min({v->pendientes.empty() ? siempre : v->pendientes.front().t,
                           proximo_borde(v->txd_pc, e.alto_pc), proximo_borde(v->txd_placa, e.alto_placa)});
    if (t == siempre || t > hasta) break;
    while (!v->pendientes.empty() && v->pendientes.front().t == t) {
      e.p = v->pendientes.front().p;
      v->pendientes.pop_front();
    }
    pasar_borde(v->txd_pc, e.alto_pc, t);
    pasar_borde(v->txd_placa, e.alto_placa, t);
    // Timestamps only go forwards, or no reader takes the file.
    algo = escribir_cambios(*v, std::max(t, v->escrito), e) || algo;
  }
  if (algo) std::fflush(v->f.get());
}

void vcd_cerrar(vcd* v, instante fin) {
  if (!v || !v->f) return;
  vcd_volcar(v, fin);
  if (fin > v->escrito) std::fprintf(v->f.get(), "#%lld\n", static_cast<long long>(fin));
  v->f.reset();
}
