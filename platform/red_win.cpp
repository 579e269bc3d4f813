#include "platform/red.h"

#include <winsock2.h>
#include <ws2tcpip.h>

bool red_esperar(enchufe s, bool escribir, std::chrono::steady_clock::time_point hasta) {
  const short evento = escribir ? POLLOUT : POLLIN;
  auto resta = std::chrono::ceil<std::chrono::milliseconds>(hasta - std::chrono::steady_clock::now());
  if (resta.count() < 0) return false;
  WSAPOLLFD f{static_cast<SOCKET>(s), evento, 0};
  int r = WSAPoll(&f, 1, static_cast<INT>(resta.count()));
  if (r <= 0) return false;
  if (escribir) return (f.revents & POLLOUT) && !(f.revents & (POLLERR | POLLHUP));
  return true;
}

long red_recibir(enchufe s, char* p, std::size_t n) {
  return ::recv(static_cast<SOCKET>(s), p, static_cast<int>(n), 0);
}

// Winsock raises no signal on a closed connection. A write that must not wait puts
// the socket in non-blocking mode for the call.
long red_enviar(enchufe s, const char* p, std::size_t n, bool sin_esperar) {
  u_long si = 1, no = 0;
  if (sin_esperar) ioctlsocket(static_cast<SOCKET>(s), FIONBIO, &si);
  int r = ::send(static_cast<SOCKET>(s), p, static_cast<int>(n), 0);
  if (sin_esperar) ioctlsocket(static_cast<SOCKET>(s), FIONBIO, &no);
  return r;
}

void red_direccion(enchufe s, bool remota, std::string& ip, int& puerto) {
  sockaddr_storage a{};
  int largo = sizeof a;
  int r = remota ? ::getpeername(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&a), &largo)
                 : ::getsockname(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&a), &largo);
  if (r != 0 || a.ss_family != AF_INET) return;
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
  char texto[INET_ADDRSTRLEN];
  if (::inet_ntop(AF_INET, &v4.sin_addr, texto, sizeof texto)) ip = texto;
  puerto = ntohs(v4.sin_port);
}

void red_cortar(enchufe s) { ::shutdown(static_cast<SOCKET>(s), SD_BOTH); }

void red_cerrar(enchufe s) { ::closesocket(static_cast<SOCKET>(s)); }

void red_cola(enchufe s, int largo) { ::listen(static_cast<SOCKET>(s), largo); }
