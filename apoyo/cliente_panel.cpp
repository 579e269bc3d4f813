#include "apoyo/cliente_panel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

namespace {

using reloj = std::chrono::steady_clock;

int conectar(int puerto) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(puerto));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

// Waits for something to read until `hasta`; false when the time is up.
bool esperar_lectura(int fd, reloj::time_point hasta) {
  auto resta = std::chrono::ceil<std::chrono::milliseconds>(hasta - reloj::now());
  if (resta.count() < 0) return false;
  pollfd f{fd, POLLIN, 0};
  return ::poll(&f, 1, static_cast<int>(resta.count())) > 0;
}

}  // namespace

conexion_panel::conexion_panel(int puerto) : fd_(conectar(puerto)) {}

conexion_panel::~conexion_panel() {
  if (fd_ >= 0) ::close(fd_);
}

bool conexion_panel::enviar(std::string_view datos) {
  while (!datos.empty()) {
    ssize_t n = ::send(fd_, datos.data(), datos.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    datos.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string conexion_panel::leer_hasta(std::string_view texto, std::chrono::milliseconds plazo) {
  auto fin = reloj::now() + plazo;
  char b[4096];
  while (leido_.find(texto) == std::string::npos && esperar_lectura(fd_, fin)) {
    ssize_t n = ::recv(fd_, b, sizeof b, 0);
    if (n <= 0) break;
    leido_.append(b, static_cast<std::size_t>(n));
  }
  return leido_;
}

bool conexion_panel::colgada_en(std::chrono::milliseconds plazo) {
  auto fin = reloj::now() + plazo;
  char b[4096];
  while (esperar_lectura(fd_, fin)) {
    ssize_t n = ::recv(fd_, b, sizeof b, 0);
    if (n <= 0) return true;  // an orderly close or a reset
  }
  return false;
}

std::string peticion_get(int puerto, const std::string& ruta) {
  return "GET " + ruta + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(puerto) +
         "\r\nAccept: text/event-stream\r\nUser-Agent: prueba\r\n\r\n";
}

clientes_lentos::clientes_lentos(int puerto, int cuantos, std::string peticion, std::chrono::milliseconds paso) {
  for (int i = 0; i < cuantos; ++i) {
    int s = conectar(puerto);
    if (s >= 0) fds_.push_back(s);
  }
  abiertos_ = static_cast<int>(fds_.size());
  hilo_ = std::thread([this, peticion = std::move(peticion), paso] {
    std::vector<bool> vivo(fds_.size(), true);
    std::size_t k = 0;
    auto siguiente = reloj::now();
    while (!parar_ && abiertos_ > 0) {
      bool toca = k < peticion.size() && reloj::now() >= siguiente;
      for (std::size_t i = 0; i < fds_.size(); ++i) {
        if (!vivo[i]) continue;
        pollfd f{fds_[i], POLLIN, 0};
        bool colgado = ::poll(&f, 1, 0) > 0;  // it sends nothing before a whole request: a hang-up
        if (!colgado && toca) colgado = ::send(fds_[i], &peticion[k], 1, MSG_NOSIGNAL) != 1;
        if (colgado) {
          vivo[i] = false;
          --abiertos_;
        }
      }
      if (toca) {
        ++k;
        siguiente += paso;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
}

clientes_lentos::~clientes_lentos() {
  parar_ = true;
  hilo_.join();
  for (int s : fds_) ::close(s);
}

namespace {

// A connection under way, without waiting for it: -1 when no socket could be had.
int conectar_sin_esperar(int puerto) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(puerto));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    ::close(s);
    return -1;
  }
  return s;
}

}  // namespace

clientes_insistentes::clientes_insistentes(int puerto, int cuantos, std::string peticion,
                                           std::chrono::milliseconds reapertura) {
  hilo_ = std::thread([this, puerto, cuantos, peticion = std::move(peticion), reapertura] {
    struct cliente {
      int fd = -1;
      bool por_enviar = false;
      reloj::time_point vuelta{};  // when a dropped one comes back
    };
    std::vector<cliente> c(static_cast<std::size_t>(cuantos));
    std::vector<pollfd> f(c.size());
    const int espera = static_cast<int>(std::clamp<long>(reapertura.count() / 10, 1, 10));
    char b[4096];
    while (!parar_) {
      for (std::size_t i = 0; i < c.size(); ++i) {
        if (c[i].fd < 0 && reloj::now() >= c[i].vuelta) {
          c[i].fd = conectar_sin_esperar(puerto);
          c[i].por_enviar = i % 2 == 1 && !peticion.empty();
        }
        f[i] = {c[i].fd, static_cast<short>(POLLIN | (c[i].por_enviar ? POLLOUT : 0)), 0};
      }
      if (::poll(f.data(), f.size(), espera) <= 0) continue;
      for (std::size_t i = 0; i < c.size(); ++i) {
        if (c[i].fd < 0 || f[i].revents == 0) continue;
        bool cerrada = (f[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        if (!cerrada && (f[i].revents & POLLIN)) {
          ssize_t n = ::recv(c[i].fd, b, sizeof b, 0);
          cerrada = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
        }
        if (!cerrada && c[i].por_enviar && (f[i].revents & POLLOUT)) {
          (void)!::send(c[i].fd, peticion.data(), peticion.size(), MSG_NOSIGNAL);
          c[i].por_enviar = false;
        }
        if (cerrada) {
          ::close(c[i].fd);
          c[i].fd = -1;
          c[i].vuelta = reloj::now() + reapertura;
          ++reaperturas_;
        }
      }
    }
    for (cliente& x : c)
      if (x.fd >= 0) ::close(x.fd);
  });
}

clientes_insistentes::~clientes_insistentes() {
  parar_ = true;
  hilo_.join();
}
