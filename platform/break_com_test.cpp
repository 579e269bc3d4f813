#include "platform/break_com.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/receptor_registro_prueba.h"

namespace {

struct caso_lectura {
  const char* nombre;
  std::vector<std::uint8_t> datos;
  bool hubo_break;
  std::vector<int> esperado;
};

TEST(LecturaCom, BreakYSuByteCero) {
  const caso_lectura casos[] = {
      {"plain bytes", {'a', 0x00, 0xFF}, false, {'a', 0x00, 0xFF}},
      {"a zero byte without a BREAK is data", {0x00}, false, {0x00}},
      {"nothing read", {}, false, {}},
      {"a BREAK alone", {}, true, {marca_break}},
      {"a BREAK with its zero byte", {0x00}, true, {marca_break}},
      {"bytes before the BREAK and its zero byte", {0x4A, 0x00}, true, {0x4A, marca_break}},
      {"a driver that keeps the zero byte out", {0x4A}, true, {0x4A, marca_break}},
      {"only the last zero byte goes", {0x00, 0x00}, true, {0x00, marca_break}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    receptor_registro r;
    entregar_lectura_com(c.datos.data(), c.datos.size(), c.hubo_break, r);
    EXPECT_EQ(r.eventos, c.esperado);
  }
}

}  // namespace
