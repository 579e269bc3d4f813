#include "sim/panel_conexiones.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace {

using reloj = std::chrono::steady_clock;

// Whether the socket is ready for `evento` before `hasta`; a hang-up or an error
// counts as ready for reading (the read then says what it is), not for writing.
bool esperar_socket(int s, short evento, reloj::time_point hasta) {
  for (;;) {
    auto resta = std::chrono::ceil<std::chrono::milliseconds>(hasta - reloj::now());
    if (resta.count() < 0) return false;
    pollfd f{s, evento, 0};
    int r = ::poll(&f, 1, static_cast<int>(resta.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    if (evento == POLLOUT) return (f.revents & POLLOUT) && !(f.revents & (POLLERR | POLLHUP));
    return true;
  }
}

void direccion(int s, bool remota, std::string& ip, int& puerto) {
  sockaddr_storage a{};
  socklen_t largo = sizeof a;
  int r = remota ? ::getpeername(s, reinterpret_cast<sockaddr*>(&a), &largo)
                 : ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &largo);
  if (r != 0 || a.ss_family != AF_INET) return;
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
  char texto[INET_ADDRSTRLEN];
  if (::inet_ntop(AF_INET, &v4.sin_addr, texto, sizeof texto)) ip = texto;
  puerto = ntohs(v4.sin_port);
}

// One connection as the HTTP library reads and writes it. Reads stop at
// `plazo_lectura`, whatever the client sends meanwhile: a client that trickles its
// request a byte at a time is dropped as surely as one that sends nothing.
class flujo_socket final : public httplib::Stream {
 public:
  flujo_socket(int s, std::chrono::milliseconds escritura) : s_(s), escritura_(escritura) {}

  reloj::time_point plazo_lectura;
  bool vencida = false;  // a read reached `plazo_lectura`: the request came too slowly

  bool is_readable() const override { return inicio_ < fin_ || esperar_socket(s_, POLLIN, plazo_lectura); }
  bool is_writable() const override { return esperar_socket(s_, POLLOUT, reloj::now() + escritura_); }

  ssize_t read(char* p, std::size_t n) override {
    // The library reads a request a byte at a time; take what has arrived at once.
    if (inicio_ == fin_) {
      if (!esperar_socket(s_, POLLIN, plazo_lectura)) {
        vencida = true;
        return -1;
      }
      ssize_t r;
      do r = ::recv(s_, reserva_, sizeof reserva_, 0);
      while (r < 0 && errno == EINTR);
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
    ssize_t r;
    do r = ::send(s_, p, n, MSG_NOSIGNAL);
    while (r < 0 && errno == EINTR);
    return r;
  }

  void get_remote_ip_and_port(std::string& ip, int& puerto) const override { direccion(s_, true, ip, puerto); }
  void get_local_ip_and_port(std::string& ip, int& puerto) const override { direccion(s_, false, ip, puerto); }
  int socket() const override { return s_; }

 private:
  int s_;
  std::chrono::milliseconds escritura_;
  char reserva_[4096];
  std::size_t inicio_ = 0, fin_ = 0;
};

// Set while a connection is handled in the accepting thread because no thread of
// its own could be had: it is refused at once, so that accepting goes on.
thread_local bool sin_hilo = false;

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

bool servidor_panel::entrar(int s) {
  std::lock_guard lk(m_);
  if (cortadas_ || abiertas_.size() >= limites_.conexiones) return false;
  abiertas_.insert(s);
  return true;
}

void servidor_panel::salir(int s) {
  {
    std::lock_guard lk(m_);
    abiertas_.erase(s);
  }
  // Out of the set before it closes, so that a cut never reaches a reused descriptor.
  ::shutdown(s, SHUT_RDWR);
  ::close(s);
}

void servidor_panel::ampliar_cola() {
  // A second listen on a listening socket only sets its queue's length.
  ::listen(svr_sock_, static_cast<int>(limites_.conexiones));
}

void servidor_panel::cortar_conexiones() {
  std::lock_guard lk(m_);
  cortadas_ = true;
  for (int s : abiertas_) ::shutdown(s, SHUT_RDWR);
}

bool servidor_panel::process_and_close_socket(int s) {
  if (sin_hilo || !entrar(s)) {
    bool cortadas;
    {
      std::lock_guard lk(m_);
      cortadas = cortadas_;
    }
    if (!cortadas) (void)!::send(s, respuesta_llena, sizeof respuesta_llena - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(s, SHUT_RDWR);
    ::close(s);
    return false;
  }
  flujo_socket f(s, limites_.plazo_escritura);
  for (std::size_t n = 1;; ++n) {
    f.plazo_lectura = reloj::now() + limites_.plazo_peticion;
    bool cerrada = false;
    bool ultima = n >= limites_.peticiones_por_conexion;
    // A request that came too slowly ends the connection even when it was answered 400.
    if (!process_request(f, ultima, cerrada, nullptr) || cerrada || ultima || f.vencida) break;
  }
  salir(s);
  return true;
}
