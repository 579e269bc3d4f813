#include "driver/sesion.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "interp/observador.h"
#include "platform/teclado.h"

namespace {

struct sesion {
  std::mutex m;
  std::condition_variable cambio;
  bool activa = false;
  foto_sesion foto;
  std::string pedido;      // a run asked for at the prompt
  bool hay_pedido = false;
  std::deque<int> ordenes;  // as keys, for the interpreter
  bool paso_armado = false; // pause before the next statement
};

// Never destroyed: the page's threads may still look at it while the program exits.
sesion& la() {
  static sesion& s = *new sesion;
  return s;
}

// Under the lock.
void cambiado(sesion& s) {
  ++s.foto.version;
  s.cambio.notify_all();
}

bool corre(fase_sesion f) { return f == fase_sesion::ejecutando || f == fase_sesion::pausa; }

// The interpreter's watcher: what it reports goes into the session, and the page's
// orders come out of it as keys.
struct observador_sesion final : observador_int {
  void sentencia(num_linea linea) override {
    sesion& s = la();
    std::lock_guard lk(s.m);
    if (s.paso_armado && linea != 0) {
      s.paso_armado = false;
      s.ordenes.push_back('P');
    }
    if (s.foto.linea == linea) return;
    s.foto.linea = linea;
    cambiado(s);
  }
  void en_espera(bool esperando) override {
    sesion& s = la();
    std::lock_guard lk(s.m);
    s.foto.fase = esperando ? fase_sesion::pausa : fase_sesion::ejecutando;
    cambiado(s);
  }
  void puertos(const std::array<byte, 4>& valores, bool entradas_leidas) override {
    sesion& s = la();
    std::lock_guard lk(s.m);
    if (s.foto.puertos == valores && s.foto.entradas_leidas == entradas_leidas) return;
    s.foto.puertos = valores;
    s.foto.entradas_leidas = entradas_leidas;
    cambiado(s);
  }
  int orden() override {
    sesion& s = la();
    std::lock_guard lk(s.m);
    if (s.ordenes.empty()) return sin_tecla;
    int c = s.ordenes.front();
    s.ordenes.pop_front();
    return c;
  }
};

observador_sesion observador;

}  // namespace

const char* nombre_fase(fase_sesion f) {
  switch (f) {
    case fase_sesion::arranque: return "arranque";
    case fase_sesion::prompt: return "prompt";
    case fase_sesion::ejecutando: return "ejecutando";
    case fase_sesion::pausa: return "pausa";
    case fase_sesion::fin: return "fin";
  }
  return "fin";
}

void sesion_activar() {
  sesion& s = la();
  {
    std::lock_guard lk(s.m);
    s.activa = true;
  }
  int_observar(&observador);
}

bool sesion_activa() {
  sesion& s = la();
  std::lock_guard lk(s.m);
  return s.activa;
}

foto_sesion sesion_foto() {
  sesion& s = la();
  std::lock_guard lk(s.m);
  return s.foto;
}

bool sesion_esperar(std::uint64_t& version, foto_sesion& f, int plazo_ms) {
  sesion& s = la();
  std::unique_lock lk(s.m);
  bool nueva = s.cambio.wait_for(lk, std::chrono::milliseconds(plazo_ms), [&] { return s.foto.version != version; });
  f = s.foto;
  version = f.version;
  return nueva;
}

bool sesion_pedir_ejecucion(const std::string& programa) {
  sesion& s = la();
  {
    std::lock_guard lk(s.m);
    if (!s.activa || s.foto.fase != fase_sesion::prompt || s.hay_pedido || !teclado_linea_despertable()) return false;
    s.pedido = programa;
    s.hay_pedido = true;
  }
  teclado_despertar();
  return true;
}

bool sesion_ordenar(orden_sesion o) {
  sesion& s = la();
  {
    std::lock_guard lk(s.m);
    if (!s.activa || !corre(s.foto.fase)) return false;
    switch (o) {
      case orden_sesion::parar: s.ordenes.push_back(' '); break;
      case orden_sesion::pausa:
        if (s.foto.fase != fase_sesion::pausa) s.ordenes.push_back('P');
        break;
      case orden_sesion::seguir:
        if (s.foto.fase == fase_sesion::pausa) s.ordenes.push_back('S');
        break;
      case orden_sesion::paso:
        s.paso_armado = true;
        if (s.foto.fase == fase_sesion::pausa) s.ordenes.push_back('S');
        break;
    }
  }
  teclado_despertar();
  return true;
}

void sesion_fase(fase_sesion f) {
  sesion& s = la();
  std::lock_guard lk(s.m);
  if (!s.activa) return;
  if (f != fase_sesion::pausa) {
    // A new phase leaves nothing of the last run's orders behind.
    s.ordenes.clear();
    s.paso_armado = false;
  }
  // A run asked for while a line typed at the prompt was already on its way is not
  // kept for a later prompt.
  if (f != fase_sesion::prompt) s.hay_pedido = false;
  if (f != fase_sesion::ejecutando && f != fase_sesion::pausa) s.foto.linea = 0;
  s.foto.fase = f;
  cambiado(s);
}

void sesion_programa(const std::string& programa) {
  sesion& s = la();
  std::lock_guard lk(s.m);
  if (!s.activa) return;
  s.foto.programa = programa;
  cambiado(s);
}

bool sesion_tomar_pedido(std::string& programa) {
  sesion& s = la();
  std::lock_guard lk(s.m);
  if (!s.hay_pedido) return false;
  programa = s.pedido;
  s.hay_pedido = false;
  return true;
}
