// For the board-link tests: a scripted line that records what the driver does
// to it (bytes sent, DTR, rates) and delivers bytes and BREAKs from its own
// thread, as a device's receive path would. A reply script may answer each event.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "link/serie_interno.h"
#include "platform/linea.h"

struct evento_prueba {
  enum tipo_evento { e_byte, e_dtr, e_baudios } tipo;
  unsigned valor;  // the byte, DTR 1 or 0, or the rate
  bool operator==(const evento_prueba&) const = default;
};

// Shared between the test and the line the driver owns.
class control_linea {
 public:
  using guion = std::function<void(control_linea&, const evento_prueba&)>;

  // Bytes and BREAKs for the receive thread, each `espera` after the one before.
  void entregar(std::vector<std::uint8_t> bytes, std::chrono::milliseconds espera = {}) {
    std::lock_guard<std::mutex> l(m_);
    for (auto c : bytes) cola_.push_back({espera, false, c});
    hay_.notify_all();
  }
  void entregar_break(std::chrono::milliseconds espera = {}) {
    std::lock_guard<std::mutex> l(m_);
    cola_.push_back({espera, true, 0});
    hay_.notify_all();
  }
  // Waits until everything queued has been handed to the receptor.
  void esperar_entregas() {
    std::unique_lock<std::mutex> l(m_);
    hecho_.wait(l, [this] { return parar_ || (cola_.empty() && !entregando_); });
  }

  void fijar_guion(guion g) {
    std::lock_guard<std::mutex> l(m_);
    guion_ = std::move(g);
  }

  std::vector<evento_prueba> eventos() {
    std::lock_guard<std::mutex> l(m_);
    return eventos_;
  }
  std::vector<std::uint8_t> enviados() {
    std::lock_guard<std::mutex> l(m_);
    std::vector<std::uint8_t> v;
    for (auto& e : eventos_)
      if (e.tipo == evento_prueba::e_byte) v.push_back(static_cast<std::uint8_t>(e.valor));
    return v;
  }
  void olvidar() {
    std::lock_guard<std::mutex> l(m_);
    eventos_.clear();
  }
  bool cerrada() {
    std::lock_guard<std::mutex> l(m_);
    return cerrada_;
  }
  // Set, without a lock, by the signal-safe close.
  std::atomic<bool> cierre_urgente{false};

 private:
  friend class linea_prueba;
  struct entrega {
    std::chrono::milliseconds espera;
    bool es_break;
    std::uint8_t c;
  };

  void registrar(const evento_prueba& e) {
    guion g;
    {
      std::lock_guard<std::mutex> l(m_);
      if (cerrada_) return;
      eventos_.push_back(e);
      g = guion_;
    }
    if (g) g(*this, e);
  }

  // The receive thread: one event at a time, in order.
  void recibir(receptor_linea& r) {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      hay_.wait(l, [this] { return parar_ || !cola_.empty(); });
      if (parar_) return;
      entrega e = cola_.front();
      cola_.pop_front();
      entregando_ = true;
      if (e.espera.count() > 0 && hay_.wait_for(l, e.espera, [this] { return parar_; })) return;
      l.unlock();
      if (e.es_break)
        r.recibido_break();
      else
        r.recibido(e.c);
      l.lock();
      entregando_ = false;
      hecho_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable hay_;
  std::condition_variable hecho_;
  std::deque<entrega> cola_;
  bool entregando_ = false;
  bool parar_ = false;
  bool cerrada_ = false;
  std::vector<evento_prueba> eventos_;
  guion guion_;
};

class linea_prueba final : public linea {
 public:
  linea_prueba(std::shared_ptr<control_linea> c, receptor_linea& r) : c_(std::move(c)) {
    hilo_ = std::thread([this, &r] { c_->recibir(r); });
  }
  ~linea_prueba() override { cerrar(); }

  void fijar_baudios(unsigned baudios) override { c_->registrar({evento_prueba::e_baudios, baudios}); }
  int listo_enviar() override { return 1; }
  void enviar(std::uint8_t c) override { c_->registrar({evento_prueba::e_byte, c}); }
  void dtr(bool alto) override { c_->registrar({evento_prueba::e_dtr, alto ? 1u : 0u}); }
  void cerrar_urgente() noexcept override { c_->cierre_urgente = true; }
  void cerrar() override {
    {
      std::lock_guard<std::mutex> l(c_->m_);
      if (c_->cerrada_) return;
      c_->cerrada_ = true;
      c_->parar_ = true;
      c_->entregando_ = false;
      c_->hay_.notify_all();
      c_->hecho_.notify_all();
    }
    if (hilo_.joinable()) hilo_.join();
  }

 private:
  std::shared_ptr<control_linea> c_;
  std::thread hilo_;
};

// Starts the serial driver afresh on a new test line; what opening sent is forgotten.
inline std::shared_ptr<control_linea> abrir_linea_prueba() {
  serie_reiniciar();
  auto control = std::make_shared<control_linea>();
  serie_abrir_linea(std::make_unique<linea_prueba>(control, serie()));
  control->olvidar();
  return control;
}
