#include "pagina/panel.h"

#include <atomic>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <httplib.h>

#include "driver/sesion.h"
#include "pagina/panel_conexiones.h"
#include "pagina/rutas_sesion.h"
#include "pagina/traza_consola.h"
#include "panel_html.h"
#include "platform/azar.h"

struct panel_web {
  panel_web() : servidor(limites_conexiones{}) {}
  servidor_panel servidor;
  std::thread hilo;
  std::atomic<bool> terminado{false};
  tablon_panel* tablon = nullptr;
  receptor_acciones acciones;
  std::string token, anfitrion, origen;
  bool con_sesion = false;  // intvelko's session is served beside the board
  bool placa_real = false;  // the board view is what the program wrote and read, not a simulated board's pins
  contexto_sesion sesion;

  // Under m: the streams open, the latches, and where each page's numbered actions stand.
  std::mutex m;
  std::condition_variable turno;  // a page's next action has been applied
  int flujos = 0;
  std::uint8_t fijadas = 0;  // bit n-1: input n latched on
  struct orden_pagina {
    std::uint64_t siguiente = 1;
    std::uint64_t uso = 0;
  };
  std::map<std::string, orden_pagina> paginas;
  std::uint64_t usos = 0;
  bool cerrado = false;
};

namespace {

using namespace std::chrono_literals;

constexpr const char* anfitrion_bucle = "127.0.0.1";

std::atomic<int> abiertos{0};

// Between two messages of the stream at least this long: a burst of changes
// reaches the page as its latest state, never as a queue.
constexpr auto intervalo_minimo = 33ms;
// A heartbeat this often: the page knows its stream is alive, and the server finds
// a browser that went away.
constexpr int latido_ms = 1000;
// How often a stream looks at the session (its line, its phase, its trace).
constexpr int intervalo_sesion_ms = 50;
// Trace lines sent in one message at most: a page that opens late catches up in a few.
constexpr std::size_t lineas_por_mensaje = 500;

// How long a numbered action waits for the earlier ones of its page, which may be on
// their way on another connection; past it they count as lost.
constexpr auto espera_orden = 250ms;
constexpr std::size_t paginas_recordadas = 64;

// 128 bits from the system's generator, in hex.
bool token_aleatorio(std::string& token) {
  unsigned char b[16];
  if (!bytes_aleatorios(b, sizeof b)) return false;
  char hex[3];
  for (unsigned char c : b) {
    std::snprintf(hex, sizeof hex, "%02x", c);
    token += hex;
  }
  return true;
}

// Compares in time that does not depend on where the texts differ.
bool iguales(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

// One Host, and one length of the body however many times it is given: a request
// that two readers could frame or address differently is not one to act on.
bool bien_formada(const httplib::Request& req) {
  if (req.get_header_value_count("Host") > 1) return false;
  std::string largo;
  bool visto = false;
  std::size_t n = req.get_header_value_count("Content-Length");
  for (std::size_t i = 0; i < n; ++i) {
    std::string v = req.get_header_value("Content-Length", i);
    for (std::size_t a = 0, b; a <= v.size(); a = b + 1) {
      b = std::min(v.find(',', a), v.size());
      std::size_t i0 = v.find_first_not_of(" \t", a), i1 = v.find_last_not_of(" \t", b - 1);
      std::string uno = i0 < b ? v.substr(i0, i1 - i0 + 1) : "";
      if (!visto) largo = uno;
      visto = true;
      if (uno != largo) return false;
    }
  }
  return true;
}

bool admitida(const panel_web& p, const httplib::Request& req) {
  if (!iguales(req.get_param_value("t"), p.token)) return false;
  // A name that some site makes resolve to 127.0.0.1 still arrives with its own Host.
  if (req.get_header_value("Host") != p.anfitrion) return false;
  if (req.method != "GET" && req.get_header_value("Origin") != p.origen) return false;
  return req.method == "GET" || req.method == "POST";
}

struct accion_panel {
  suceso s;            // entrada, reset, apagar, encender, or a world action
  bool fijar = false;  // s is an entrada: latch it (pulsada) or unlatch it
};

// The body of an action is a scenario event without its time, or a latch.
bool leer_accion(std::string cuerpo, accion_panel& a) {
  if (cuerpo.size() > 48 || cuerpo.find_first_of("\n\r#") != std::string::npos) return false;
  a.fijar = cuerpo.rfind("fijar ", 0) == 0;
  if (a.fijar) cuerpo.replace(0, 5, "entrada");
  std::vector<suceso> v;
  std::string error;
  if (!analizar_guion("0 " + cuerpo, "panel", v, error) || v.size() != 1) return false;
  a.s = v[0];
  switch (a.s.tipo) {
    case tipo_suceso::entrada: return true;
    case tipo_suceso::reset:
    case tipo_suceso::apagar:
    case tipo_suceso::encender:
    case tipo_suceso::robot_mover:
    case tipo_suceso::mundo_reiniciar:
    case tipo_suceso::rastro_borrar:
    case tipo_suceso::congelar:
    case tipo_suceso::seguir:
    case tipo_suceso::paso:
    case tipo_suceso::velocidad: return !a.fijar;
    default: return false;
  }
}

// A page's name (a few letters and digits of its own choosing) and the action's
// number from 1; both absent for an action that needs no order.
bool leer_orden(const std::string& pagina, const std::string& numero, std::uint64_t& n) {
  n = 0;
  if (pagina.empty() && numero.empty()) return true;
  if (pagina.empty() || pagina.size() > 32 || numero.empty() || numero.size() > 15) return false;
  for (char c : pagina)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  for (char c : numero) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n > 0;
}

// Under p.m. The latches live here, so that every page shows the same ones; an
// input latched on stays on when its button is let go.
void aplicar(panel_web& p, const accion_panel& a) {
  if (a.s.tipo == tipo_suceso::entrada) {
    auto bit = static_cast<std::uint8_t>(1u << (a.s.valor - 1));
    if (a.fijar) {
      p.fijadas = a.s.pulsada ? p.fijadas | bit : p.fijadas & ~bit;
      tablon_fijar(*p.tablon, p.fijadas);
    } else if (!a.s.pulsada && (p.fijadas & bit)) {
      return;
    }
  }
  p.acciones(a.s);
}

// Where a page's numbered actions stand; a page not seen yet starts at 1. Only the
// pages used last are remembered.
panel_web::orden_pagina& orden_de(panel_web& p, const std::string& pagina) {
  auto [i, nueva] = p.paginas.try_emplace(pagina);
  i->second.uso = ++p.usos;
  if (nueva && p.paginas.size() > paginas_recordadas) {
    auto vieja = p.paginas.begin();
    for (auto j = p.paginas.begin(); j != p.paginas.end(); ++j)
      if (j->second.uso < vieja->second.uso) vieja = j;
    p.paginas.erase(vieja);
  }
  return i->second;
}

// Applies the action after the earlier ones of its page; false for a number already
// applied or passed over (a repeat, or one that came after the later ones).
bool aplicar_en_orden(panel_web& p, const std::string& pagina, std::uint64_t n, const accion_panel& a) {
  std::unique_lock lk(p.m);
  if (n == 0) {
    aplicar(p, a);
    return true;
  }
  if (n < orden_de(p, pagina).siguiente) return false;
  p.turno.wait_for(lk, espera_orden, [&] { return p.cerrado || n <= orden_de(p, pagina).siguiente; });
  panel_web::orden_pagina& o = orden_de(p, pagina);
  if (n < o.siguiente) return false;
  aplicar(p, a);
  o.siguiente = n + 1;
  p.turno.notify_all();
  return true;
}

// Counts a stream as open for as long as its provider lives.
struct flujo_contado {
  panel_web& p;
  explicit flujo_contado(panel_web& q) : p(q) {}
  flujo_contado(const flujo_contado&) = delete;
  ~flujo_contado() {
    std::lock_guard lk(p.m);
    --p.flujos;
  }
};

// The board's state, and beside it the session's and the view's own marks.
std::string estado_completo(const panel_web& p, const estado_panel& e, const foto_sesion* f) {
  std::string j = estado_json(e);
  j.pop_back();
  if (p.placa_real) j += ",\"placa_real\":true";
  if (f) {
    j += ",\"sesion\":{\"fase\":\"" + std::string(nombre_fase(f->fase)) + "\",\"programa\":" +
         cadena_json(f->programa) + ",\"linea\":" + std::to_string(f->linea) +
         ",\"traza\":" + std::to_string(traza_ultima()) + "}";
  }
  return j + "}";
}

void servir_estado(panel_web& p, httplib::Response& res) {
  {
    std::lock_guard lk(p.m);
    if (p.flujos >= panel_flujos_maximos) {
      res.status = 503;
      res.set_header("Retry-After", "5");
      res.set_content("demasiados paneles abiertos\n", "text/plain; charset=utf-8");
      return;
    }
    ++p.flujos;
  }
  res.set_header("Cache-Control", "no-store");
  struct flujo {
    std::shared_ptr<flujo_contado> plaza;
    std::uint64_t vista = 0;
    std::uint64_t sesion_vista = ~std::uint64_t{0};
    std::uint64_t traza_vista = 0;  // a page that opens gets the trace as far back as it is kept
    bool primero = true;
    bool hay_estado = false;
    int callado_ms = 0;
    estado_panel e{};
  };
  flujo f{std::make_shared<flujo_contado>(p)};
  res.set_chunked_content_provider("text/event-stream", [&p, f](std::size_t, httplib::DataSink& sink) mutable {
    std::string msg;
    if (f.primero) {
      msg = "retry: 1000\n\n";  // how soon the browser comes back after a break
      f.primero = false;
    }
    // The session has no wake-up of the board's: it is looked at this often.
    const int espera = p.con_sesion ? intervalo_sesion_ms : latido_ms;
    bool cambio = tablon_esperar(*p.tablon, f.vista, f.e, espera);
    if (!cambio && tablon_cerrado(*p.tablon)) return false;
    f.hay_estado = f.hay_estado || cambio;
    bool algo = false;
    foto_sesion s;
    if (p.con_sesion) {
      s = sesion_foto();
      if (s.version != f.sesion_vista) {
        f.sesion_vista = s.version;
        cambio = true;
      }
    }
    // The state first, then the trace lines: a page always has a state to put them beside.
    if (cambio && f.hay_estado) {
      msg += "data: " + estado_completo(p, f.e, p.con_sesion ? &s : nullptr) + "\n\n";
      algo = true;
    }
    if (p.con_sesion && f.hay_estado) {
      for (const linea_traza& l : traza_desde(f.traza_vista, lineas_por_mensaje)) {
        msg += "event: traza\ndata: " + linea_traza_json(l) + "\n\n";
        f.traza_vista = l.n;
        algo = true;
      }
    }
    if (!algo) {
      f.callado_ms += espera;
      if (f.callado_ms < latido_ms) return true;
      msg += "event: latido\ndata: 1\n\n";
    }
    f.callado_ms = 0;
    if (!sink.write(msg.data(), msg.size())) return false;
    std::this_thread::sleep_for(intervalo_minimo);
    return true;
  });
}

void rutas(panel_web& p) {
  httplib::Server& s = p.servidor;
  s.set_pre_routing_handler([&p](const httplib::Request& req, httplib::Response& res) {
    std::string largo = req.get_header_value("Content-Length");
    if (!largo.empty() && (largo.size() > 12 || std::stoull("0" + largo.substr(0, largo.find_first_not_of("0123456789"))) >
                                                    cuerpo_maximo(req.path))) {
      // Refused before its body is read: the connection cannot go on.
      p.servidor.cerrar_tras_respuesta();
      res.status = 413;
      res.set_header("Connection", "close");
      res.set_content("petición demasiado grande\n", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!bien_formada(req)) {
      // Its body, if any, is left unread: the connection cannot go on.
      p.servidor.cerrar_tras_respuesta();
      res.status = 400;
      res.set_header("Connection", "close");
      res.set_content("petición ambigua\n", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (admitida(p, req)) {
      p.servidor.clave_vista();
      return httplib::Server::HandlerResponse::Unhandled;
    }
    res.status = 403;
    res.set_content("prohibido\n", "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  });
  s.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
                   "connect-src 'self'; frame-ancestors 'none'");
    res.set_content(panel_html, "text/html; charset=utf-8");
  });
  s.Get("/estado", [&p](const httplib::Request&, httplib::Response& res) { servir_estado(p, res); });
  s.Get("/accion", [](const httplib::Request&, httplib::Response& res) {
    res.status = 405;
    res.set_header("Allow", "POST");
  });
  s.Post("/accion", [&p](const httplib::Request& req, httplib::Response& res) {
    accion_panel a;
    std::uint64_t n;
    if (!leer_accion(req.body, a)) {
      res.status = 400;
      res.set_content("acción desconocida\n", "text/plain; charset=utf-8");
    } else if (!leer_orden(req.get_param_value("p"), req.get_param_value("n"), n)) {
      res.status = 400;
      res.set_content("número de acción no válido\n", "text/plain; charset=utf-8");
    } else if (!aplicar_en_orden(p, req.get_param_value("p"), n, a)) {
      res.status = 409;
      res.set_content("acción ya pasada\n", "text/plain; charset=utf-8");
    } else {
      res.status = 204;
    }
  });
  if (p.con_sesion) rutas_sesion(s, p.sesion);
}

}  // namespace

bool panel_hay_abierto() { return abiertos > 0; }

void cierre_panel::operator()(panel_web* p) const {
  --abiertos;
  tablon_cerrar(*p->tablon);
  {
    std::lock_guard lk(p->m);
    p->cerrado = true;
  }
  p->turno.notify_all();
  p->servidor.cortar_conexiones();
  p->servidor.stop();
  if (p->hilo.joinable()) p->hilo.join();
  delete p;
}

panel_abierto panel_abrir(int puerto, tablon_panel& tablon, receptor_acciones acciones, std::string& direccion,
                          std::string& error, opciones_panel o) {
  panel_abierto p(new panel_web);
  ++abiertos;  // and one less when it goes, whether it opened or not
  p->tablon = &tablon;
  p->acciones = std::move(acciones);
  if (!token_aleatorio(p->token)) {
    error = "sim: panel: no hay números aleatorios para la clave; la placa sigue sin panel";
    return nullptr;
  }
  p->con_sesion = o.sesion.value_or(sesion_activa());
  p->placa_real = o.placa_real;
  p->sesion.cambiar_mundo = std::move(o.cambiar_mundo);
  std::error_code ec;
  p->sesion.trabajo = o.trabajo.empty() ? std::filesystem::current_path(ec) : o.trabajo;
  if (p->con_sesion) traza_consola_empezar();
  servidor_panel& s = p->servidor;
  s.set_payload_max_length(cuerpo_maximo("/mundo"));
  s.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
  rutas(*p);
  if (puerto == 0) {
    puerto = s.bind_to_any_port(anfitrion_bucle);
    if (puerto <= 0) {
      error = "sim: panel: no hay un puerto libre en 127.0.0.1; la placa sigue sin panel";
      return nullptr;
    }
  } else if (!s.bind_to_port(anfitrion_bucle, puerto)) {
    error = "sim: panel: el puerto " + std::to_string(puerto) + " de 127.0.0.1 no está libre; la placa sigue sin panel";
    return nullptr;
  }
  s.ampliar_cola();
  p->anfitrion = std::string(anfitrion_bucle) + ":" + std::to_string(puerto);
  p->origen = "http://" + p->anfitrion;
  direccion = p->origen + "/?t=" + p->token;
  p->hilo = std::thread([q = p.get()] {
    q->servidor.listen_after_bind();
    q->terminado = true;
  });
  // A stop before the server runs would not reach it, and the close would wait forever.
  while (!s.is_running() && !p->terminado) std::this_thread::sleep_for(1ms);
  return p;
}

namespace {

struct panel_en_marcha final : panel_servido {
  panel_abierto p;
};

std::unique_ptr<panel_servido> abrir_para_placa(int puerto, tablon_panel& tablon, receptor_acciones acciones,
                                                cambio_mundo mundo, std::string& direccion, std::string& error) {
  auto m = std::make_unique<panel_en_marcha>();
  opciones_panel o;
  o.cambiar_mundo = std::move(mundo);
  m->p = panel_abrir(puerto, tablon, std::move(acciones), direccion, error, std::move(o));
  if (!m->p) return nullptr;
  return m;
}

}  // namespace

void panel_servir_placas_simuladas() { fijar_abridor_panel(abrir_para_placa); }
