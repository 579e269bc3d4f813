#include "sim/panel.h"

#include <sys/random.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <httplib.h>

#include "panel_html.h"

struct panel_web {
  httplib::Server servidor;
  std::thread hilo;
  std::atomic<bool> terminado{false};
  tablon_panel* tablon = nullptr;
  receptor_acciones acciones;
  std::string token, anfitrion, origen;
};

namespace {

using namespace std::chrono_literals;

constexpr const char* anfitrion_bucle = "127.0.0.1";

// Between two messages of the stream at least this long: a burst of changes
// reaches the page as its latest state, never as a queue.
constexpr auto intervalo_minimo = 20ms;
constexpr int latido_ms = 1000;  // a comment this often finds a browser that went away

// 128 bits from the kernel's generator, in hex.
bool token_aleatorio(std::string& token) {
  unsigned char b[16];
  std::size_t n = 0;
  while (n < sizeof b) {
    ssize_t r = getrandom(b + n, sizeof b - n, 0);
    if (r <= 0) return false;
    n += static_cast<std::size_t>(r);
  }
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

bool admitida(const panel_web& p, const httplib::Request& req) {
  if (!iguales(req.get_param_value("t"), p.token)) return false;
  // A name that some site makes resolve to 127.0.0.1 still arrives with its own Host.
  if (req.get_header_value("Host") != p.anfitrion) return false;
  if (req.method != "GET" && req.get_header_value("Origin") != p.origen) return false;
  return req.method == "GET" || req.method == "POST";
}

// The body of an action is a scenario event without its time.
bool leer_accion(const std::string& cuerpo, suceso& s) {
  if (cuerpo.size() > 48 || cuerpo.find_first_of("\n\r#") != std::string::npos) return false;
  std::vector<suceso> v;
  std::string error;
  if (!analizar_guion("0 " + cuerpo, "panel", v, error) || v.size() != 1) return false;
  s = v[0];
  switch (s.tipo) {
    case tipo_suceso::entrada:
    case tipo_suceso::reset:
    case tipo_suceso::apagar:
    case tipo_suceso::encender:
    case tipo_suceso::robot_mover:
    case tipo_suceso::mundo_reiniciar:
    case tipo_suceso::rastro_borrar: return true;
    default: return false;
  }
}

void servir_estado(panel_web& p, httplib::Response& res) {
  res.set_header("Cache-Control", "no-store");
  struct flujo {
    std::uint64_t vista = 0;
    bool primero = true;
  };
  res.set_chunked_content_provider("text/event-stream", [&p, f = flujo{}](std::size_t, httplib::DataSink& sink) mutable {
    std::string msg;
    if (f.primero) {
      msg = "retry: 1000\n\n";  // how soon the browser comes back after a break
      f.primero = false;
    }
    estado_panel e;
    if (tablon_esperar(*p.tablon, f.vista, e, latido_ms)) msg += "data: " + estado_json(e) + "\n\n";
    else if (tablon_cerrado(*p.tablon)) return false;
    else msg += ": latido\n\n";
    if (!sink.write(msg.data(), msg.size())) return false;
    std::this_thread::sleep_for(intervalo_minimo);
    return true;
  });
}

void rutas(panel_web& p) {
  httplib::Server& s = p.servidor;
  s.set_pre_routing_handler([&p](const httplib::Request& req, httplib::Response& res) {
    if (admitida(p, req)) return httplib::Server::HandlerResponse::Unhandled;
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
    suceso a;
    if (!leer_accion(req.body, a)) {
      res.status = 400;
      res.set_content("acción desconocida\n", "text/plain; charset=utf-8");
      return;
    }
    p.acciones(a);
    res.status = 204;
  });
}

}  // namespace

void cierre_panel::operator()(panel_web* p) const {
  tablon_cerrar(*p->tablon);
  p->servidor.stop();
  if (p->hilo.joinable()) p->hilo.join();
  delete p;
}

panel_abierto panel_abrir(int puerto, tablon_panel& tablon, receptor_acciones acciones, std::string& direccion,
                          std::string& error) {
  panel_abierto p(new panel_web);
  p->tablon = &tablon;
  p->acciones = std::move(acciones);
  if (!token_aleatorio(p->token)) {
    error = "sim: panel: no hay números aleatorios para la clave; la placa sigue sin panel";
    return nullptr;
  }
  httplib::Server& s = p->servidor;
  // Short time-outs, so that a browser's idle connection never holds up the close.
  s.set_keep_alive_timeout(1);
  s.set_read_timeout(1s);
  s.set_write_timeout(1s);
  s.set_payload_max_length(64);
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
