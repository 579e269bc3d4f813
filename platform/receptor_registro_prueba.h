// A line receiver for the decoders' tests: every byte and BREAK it is handed, in order.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/linea.h"

constexpr int marca_break = -1;  // a BREAK among the received bytes

struct receptor_registro final : receptor_linea {
  std::vector<int> eventos;
  void recibido(std::uint8_t c) override { eventos.push_back(c); }
  void recibido_break() override { eventos.push_back(marca_break); }
};
