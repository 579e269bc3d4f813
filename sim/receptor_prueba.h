// The simulated line's far end in the tests: what the PC's serial driver would
// get, byte by byte and BREAK by BREAK, with waits that give up after a while.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/linea.h"

namespace prueba_linea {

// How a BREAK stands among the bytes received.
inline constexpr int rotura = -1;

struct receptor_prueba final : receptor_linea {
  std::mutex m;
  std::condition_variable cv;
  std::deque<int> llegados;

  void recibido(std::uint8_t c) override { poner(c); }
  void recibido_break() override { poner(rotura); }

  // The next byte or `rotura`, or nothing when `plazo` passes first.
  std::optional<int> esperar(std::chrono::milliseconds plazo = std::chrono::milliseconds(2000)) {
    std::unique_lock lk(m);
    if (!cv.wait_for(lk, plazo, [&] { return !llegados.empty(); })) return std::nullopt;
    int c = llegados.front();
    llegados.pop_front();
    return c;
  }
  void vaciar() {
    std::lock_guard lk(m);
    llegados.clear();
  }

 private:
  void poner(int e) {
    std::lock_guard lk(m);
    llegados.push_back(e);
    cv.notify_all();
  }
};

}  // namespace prueba_linea
