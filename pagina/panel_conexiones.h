// The panel's HTTP connections: each one in a thread of its own, so that an open
// state stream or a client that is slow to send its request never keeps another's
// request waiting; a whole request must arrive within a short time, and a close
// cuts every connection at once rather than waiting for its client.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

#include <httplib.h>

struct limites_conexiones {
  // Open at once. One more takes the place of the oldest connection that has not sent
  // a request with the page's key; when every one has, it is answered 503 and closed.
  std::size_t conexiones = 128;
  // From the moment the server waits for a request (a new connection, or the end of
  // the previous answer) until its last byte, headers and body.
  std::chrono::milliseconds plazo_peticion{2000};
  std::chrono::milliseconds plazo_escritura{1000};  // a client that stops reading is dropped
  std::size_t peticiones_por_conexion = 100;
};

class servidor_panel final : public httplib::Server {
 public:
  explicit servidor_panel(limites_conexiones l);

  // After the bind: room for as many connections arriving at once as a few browser
  // tabs open, beyond the library's small queue, where the rest would wait a second
  // for the client's retry.
  void ampliar_cola();

  // Shuts every open connection down, so that its thread ends at once, and refuses
  // new ones; `stop` then ends the server.
  void cortar_conexiones();

  // From a request's handler, about the connection that carries it: it showed the
  // page's key, so a crowd of strangers never pushes it out; and it ends once this
  // answer is out (a request whose framing cannot be trusted leaves nothing to read on).
  void clave_vista();
  void cerrar_tras_respuesta();

 private:
  bool process_and_close_socket(socket_t s) override;
  bool entrar(socket_t s);
  void salir(socket_t s);

  struct conexion {
    std::uint64_t llegada;   // the order connections came in
    bool con_clave = false;  // has sent a keyed request
  };

  const limites_conexiones limites_;
  std::mutex m_;
  std::map<socket_t, conexion> abiertas_;  // under m_
  std::uint64_t llegadas_ = 0;             // under m_
  bool cortadas_ = false;                  // under m_
};
