#include "pagina/panel_conexiones.h"

#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/red.h"

namespace {

using reloj = std::chrono::steady_clock;

// One connection as the HTTP library reads and writes it. Reads stop at
// `plazo_lectura`, whatever the client sends meanwhile: a client that trickles its
// request a byte at a time is dropped as surely as one that sends nothing.
class flujo_socket final : public httplib::Stream {
 public:
  flujo_socket(socket_t s, std::chrono::milliseconds escritura) : s_(s), escritura_(escritura) {}

  reloj::time_point plazo_lectura;
  bool vencida = false;  // a read reached `plazo_lectura`: the request came too slowly

  bool is_readable() const override { return inicio_ < fin_ || red_esperar(s_, false, plazo_lectura); }
  bool is_writable() const override { return red_esperar(s_, true, reloj::now() + escritura_); }

  ssize_t read(char* p, std::size_t n) override {
    // The library reads a request a byte at a time; take what has arrived at once.
    if (inicio_ == fin_) {
      if (!red_esperar(s_, false, plazo_lectura)) {
        vencida = true;
        return -1;
      }
      long r = red_recibir(s_, reserva_, sizeof reserva_);
      if (r <= 0) return r;
      inicio_ = 0;
      fin_ = static_cast<std::size_t>(r);
    }
    std::size_t k = std::min(n, fin_ - inicio_);
    std::memcpy(p, reserva_ + inicio_, k);
    inicio_ += k;
    return static_cast<ssize_t>(k);
  }

  ssize_t write(const char* p, std::size_t n) override {
    if (!is_writable()) return -1;
    return red_enviar(s_, p, n);
  }

  void get_remote_ip_and_port(std::string& ip, int& puerto) const override { red_direccion(s_, true, ip, puerto); }
  void get_local_ip_and_port(std::string& ip, int& puerto) const override { red_direccion(s_, false, ip, puerto); }
  socket_t socket() const override { return s_; }

 private:
  socket_t s_;
  std::chrono::milliseconds escritura_;
  char reserva_[4096];
  std::size_t inicio_ = 0, fin_ = 0;
};

// Set while a connection is handled in the accepting thread because no thread of
// its own could be had: it is refused at once, so that accepting goes on.
thread_local bool sin_hilo = false;

// The connection that this thread serves, for the handlers' word about it.
constexpr socket_t ninguna = INVALID_SOCKET;
thread_local socket_t en_curso = ninguna;
thread_local bool cerrar_en_curso = false;

// A thread for each connection. Finished threads are joined as new ones start, and
// all of them when the server stops.
class hilo_por_conexion final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    std::unique_lock lk(m_);
    recoger();
    auto t = tareas_.emplace(tareas_.end());
    try {
      t->hilo = std::thread([this, t, fn] {
        fn();
        std::lock_guard lk(m_);
        t->hecha = true;
      });
    } catch (const std::system_error&) {
      tareas_.erase(t);
      lk.unlock();
      sin_hilo = true;
      fn();
      sin_hilo = false;
    }
  }

  void shutdown() override {
    std::list<tarea> todas;
    {
      std::lock_guard lk(m_);
      todas.swap(tareas_);
    }
    for (tarea& t : todas) t.hilo.join();
  }

 private:
  struct tarea {
    std::thread hilo;
    bool hecha = false;  // under m_
  };

  // Under m_: a task marked done has let go of m_ and is only returning.
  void recoger() {
    for (auto t = tareas_.begin(); t != tareas_.end();) {
      if (!t->hecha) {
        ++t;
        continue;
      }
      t->hilo.join();
      t = tareas_.erase(t);
    }
  }

  std::mutex m_;
  std::list<tarea> tareas_;
};

constexpr char respuesta_llena[] =
    "HTTP/1.1 503 Service Unavailable\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Connection: close\r\n"
    "Content-Length: 22\r\n"
    "\r\n"
    "demasiadas conexiones\n";

}  // namespace

servidor_panel::servidor_panel(limites_conexiones l) : limites_(l) {
  new_task_queue = [] { return new hilo_por_conexion; };
}

bool servidor_panel::entrar(socket_t s) {
  std::lock_guard lk(m_);
  if (cortadas_) return false;
  if (abiertas_.size() >= limites_.conexiones) {
    // The oldest stranger gives way. Its thread wakes to a cut socket and ends; it is
    // out of the set already, so its place is this one's now.
    auto vieja = abiertas_.end();
    for (auto i = abiertas_.begin(); i != abiertas_.end(); ++i)
      if (!i->second.con_clave && (vieja == abiertas_.end() || i->second.llegada < vieja->second.llegada)) vieja = i;
    if (vieja == abiertas_.end()) return false;
    red_cortar(vieja->first);
    abiertas_.erase(vieja);
  }
  abiertas_.emplace(s, conexion{++llegadas_});
  return true;
}

void servidor_panel::clave_vista() {
  std::lock_guard lk(m_);
  auto i = abiertas_.find(en_curso);
  if (i != abiertas_.end()) i->second.con_clave = true;
}

void servidor_panel::cerrar_tras_respuesta() { cerrar_en_curso = true; }

void servidor_panel::salir(socket_t s) {
  {
    std::lock_guard lk(m_);
    abiertas_.erase(s);
  }
  // Out of the set before it closes, so that a cut never reaches a reused descriptor.
  red_cortar(s);
  red_cerrar(s);
}

void servidor_panel::ampliar_cola() {
  // A second listen on a listening socket only sets its queue's length.
  red_cola(svr_sock_, static_cast<int>(limites_.conexiones));
}

void servidor_panel::cortar_conexiones() {
  std::lock_guard lk(m_);
  cortadas_ = true;
  for (const auto& [s, c] : abiertas_) red_cortar(s);
}

bool servidor_panel::process_and_close_socket(socket_t s) {
  if (sin_hilo || !entrar(s)) {
    bool cortadas;
    {
      std::lock_guard lk(m_);
      cortadas = cortadas_;
    }
    if (!cortadas) (void)!red_enviar(s, respuesta_llena, sizeof respuesta_llena - 1, true);
    red_cortar(s);
    red_cerrar(s);
    return false;
  }
  flujo_socket f(s, limites_.plazo_escritura);
  en_curso = s;
  cerrar_en_curso = false;
  for (std::size_t n = 1;; ++n) {
    f.plazo_lectura = reloj::now() + limites_.plazo_peticion;
    bool cerrada = false;
    bool ultima = n >= limites_.peticiones_por_conexion;
    // A request that came too slowly ends the connection even when it was answered 400.
    if (!process_request(f, ultima, cerrada, nullptr) || cerrada || ultima || f.vencida || cerrar_en_curso) break;
  }
  en_curso = ninguna;
  salir(s);
  return true;
}
