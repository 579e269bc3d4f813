#include "platform/red.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

bool red_esperar(enchufe s, bool escribir, std::chrono::steady_clock::time_point hasta) {
  const short evento = escribir ? POLLOUT : POLLIN;
  for (;;) {
    auto resta = std::chrono::ceil<std::chrono::milliseconds>(hasta - std::chrono::steady_clock::now());
    if (resta.count() < 0) return false;
    pollfd f{s, evento, 0};
    int r = ::poll(&f, 1, static_cast<int>(resta.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    if (escribir) return (f.revents & POLLOUT) && !(f.revents & (POLLERR | POLLHUP));
    return true;
  }
}

long red_recibir(enchufe s, char* p, std::size_t n) {
  ssize_t r;
  do r = ::recv(s, p, n, 0);
  while (r < 0 && errno == EINTR);
  return static_cast<long>(r);
}

long red_enviar(enchufe s, const char* p, std::size_t n, bool sin_esperar) {
  ssize_t r;
  do r = ::send(s, p, n, MSG_NOSIGNAL | (sin_esperar ? MSG_DONTWAIT : 0));
  while (r < 0 && errno == EINTR);
  return static_cast<long>(r);
}

void red_direccion(enchufe s, bool remota, std::string& ip, int& puerto) {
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

void red_cortar(enchufe s) { ::shutdown(s, SHUT_RDWR); }

void red_cerrar(enchufe s) { ::close(s); }

void red_cola(enchufe s, int largo) { ::listen(s, largo); }
