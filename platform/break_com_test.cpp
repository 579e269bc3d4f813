#include "platform/break_com.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int brk = -1;  // a BREAK among the received bytes

struct receptor_registro final : receptor_linea {
  std::vector<int> eventos;
  void recibido(std::uint8_t c) override { eventos.push_back(c); }
  void recibido_break() override { eventos.push_back(brk); }
};

struct caso_lectura {
  const char* nombre;
  std::vector<std::uint8_t> datos;
  bool hubo_break;
  std::vector<int> esperado;
};

TEST(LecturaCom, BreakAndItsZeroByte) {
  const caso_lectura casos[] = {
      {"plain bytes", {'a', 0x00, 0xFF}, false, {'a', 0x00, 0xFF}},
      {"a zero byte without a BREAK is data", {0x00}, false, {0x00}},
      {"nothing read", {}, false, {}},
      {"a BREAK alone", {}, true, {brk}},
      {"a BREAK with its zero byte", {0x00}, true, {brk}},
      {"bytes before the BREAK and its zero byte", {0x4A, 0x00}, true, {0x4A, brk}},
      {"a driver that keeps the zero byte out", {0x4A}, true, {0x4A, brk}},
      {"only the last zero byte goes", {0x00, 0x00}, true, {0x00, brk}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    receptor_registro r;
    entregar_lectura_com(c.datos.data(), c.datos.size(), c.hubo_break, r);
    EXPECT_EQ(r.eventos, c.esperado);
  }
}

}  // namespace
