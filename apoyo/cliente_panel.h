// Raw TCP clients of the board panel, for tests that need what a polite HTTP client
// never does: a request sent a byte at a time or not at all, a stream that is never
// read, and the moment the server hangs up.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// One connection to 127.0.0.1:`puerto`, closed when it goes.
class conexion_panel {
 public:
  explicit conexion_panel(int puerto);
  ~conexion_panel();
  conexion_panel(const conexion_panel&) = delete;
  conexion_panel& operator=(const conexion_panel&) = delete;

  bool abierta() const { return fd_ >= 0; }
  bool enviar(std::string_view datos);
  // Reads until `texto` has arrived or `plazo` passes; what it read, all of it.
  std::string leer_hasta(std::string_view texto, std::chrono::milliseconds plazo);
  // Whether the server hangs up within `plazo` (what it sends meanwhile is read and dropped).
  bool colgada_en(std::chrono::milliseconds plazo);

 private:
  int fd_ = -1;
  std::string leido_;
};

// A GET request line and headers as a browser on the panel's page sends them.
std::string peticion_get(int puerto, const std::string& ruta);

// `cuantos` clients that each send `peticion` one byte every `paso` (an empty one:
// nothing at all), from a thread of their own, until they go or the server drops them.
class clientes_lentos {
 public:
  clientes_lentos(int puerto, int cuantos, std::string peticion, std::chrono::milliseconds paso);
  ~clientes_lentos();
  clientes_lentos(const clientes_lentos&) = delete;
  clientes_lentos& operator=(const clientes_lentos&) = delete;

  // How many the server has not dropped yet.
  int abiertos() const { return abiertos_; }

 private:
  std::vector<int> fds_;
  std::atomic<bool> parar_{false};
  std::atomic<int> abiertos_{0};
  std::thread hilo_;
};

// `cuantos` clients that never show the page's key and come back `reapertura` after
// the server drops them: every other one sends `peticion`, the rest nothing. They run from a thread of their own until they go.
class clientes_insistentes {
 public:
  clientes_insistentes(int puerto, int cuantos, std::string peticion, std::chrono::milliseconds reapertura);
  ~clientes_insistentes();
  clientes_insistentes(const clientes_insistentes&) = delete;
  clientes_insistentes& operator=(const clientes_insistentes&) = delete;

  // How many times one of them was dropped and came back.
  long reaperturas() const { return reaperturas_; }

 private:
  std::atomic<bool> parar_{false};
  std::atomic<long> reaperturas_{0};
  std::thread hilo_;
};
