// The sockets of the panel's HTTP server, as each system has them (POSIX sockets,
// Winsock): waiting with a deadline, reading, writing without a signal, the
// addresses, cutting and closing a connection, and the listening queue.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#ifdef _WIN32
using enchufe = std::uintptr_t;  // SOCKET
#else
using enchufe = int;
#endif

// Whether the socket is ready, for writing or for reading, before `hasta`; a hang-up
// or an error counts as ready for reading (the read then says what it is), not for
// writing.
bool red_esperar(enchufe s, bool escribir, std::chrono::steady_clock::time_point hasta);

// As recv and send, interrupted calls retried; a write never raises a signal, and
// with `sin_esperar` it takes only what fits at once.
long red_recibir(enchufe s, char* p, std::size_t n);
long red_enviar(enchufe s, const char* p, std::size_t n, bool sin_esperar = false);

// The IPv4 address and port of the connection's other end or of this end; left as
// they are for anything else.
void red_direccion(enchufe s, bool remota, std::string& ip, int& puerto);

// Both directions shut down: a thread waiting on the socket wakes at once.
void red_cortar(enchufe s);
void red_cerrar(enchufe s);

// A listening socket's queue of connections not yet accepted.
void red_cola(enchufe s, int largo);
