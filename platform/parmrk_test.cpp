#include "platform/parmrk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/receptor_registro_prueba.h"

namespace {

struct caso_parmrk {
  const char* nombre;
  std::vector<std::string> lecturas;  // what successive reads delivered
  std::vector<int> esperado;
};

using namespace std::string_literals;

TEST(Parmrk, DescifraMarcasEntreLecturas) {
  const caso_parmrk casos[] = {
      {"plain bytes", {"ab\x01\x7f\x80\xfe"s}, {'a', 'b', 0x01, 0x7F, 0x80, 0xFE}},
      {"zero bytes are data", {"\0\0x"s}, {0, 0, 'x'}},
      {"escaped 0xFF", {"\xff\xff"s}, {0xFF}},
      {"two escaped 0xFF", {"\xff\xff\xff\xff"s}, {0xFF, 0xFF}},
      {"break", {"\xff\0\0"s}, {marca_break}},
      {"break between bytes", {"a\xff\0\0b"s}, {'a', marca_break, 'b'}},
      {"framing error byte is kept", {"\xff\0\x55"s}, {0x55}},
      {"framing error on 0xFF", {"\xff\0\xff"s}, {0xFF}},
      {"break then escaped 0xFF", {"\xff\0\0\xff\xff"s}, {marca_break, 0xFF}},
      {"escape split between reads", {"\xff"s, "\xff"s, "z"s}, {0xFF, 'z'}},
      {"break split in three", {"\xff"s, "\0"s, "\0"s}, {marca_break}},
      {"break split after marker", {"q\xff\0"s, "\0r"s}, {'q', marca_break, 'r'}},
      {"lone 0xFF before data keeps both", {"\xff\x41"s}, {0xFF, 0x41}},
      {"empty reads change nothing", {""s, "\xff"s, ""s, "\0\0"s}, {marca_break}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    decodificador_parmrk d;
    receptor_registro r;
    for (const auto& l : c.lecturas)
      decodificar_parmrk(d, reinterpret_cast<const std::uint8_t*>(l.data()), l.size(), r);
    EXPECT_EQ(r.eventos, c.esperado);
    EXPECT_EQ(d.estado, decodificador_parmrk::e_normal);
  }
}

TEST(Parmrk, MarcaPendienteEsperaASuSiguienteByte) {
  decodificador_parmrk d;
  receptor_registro r;
  const std::uint8_t marca[] = {'a', 0xFF, 0x00};
  decodificar_parmrk(d, marca, sizeof marca, r);
  EXPECT_EQ(r.eventos, std::vector<int>{'a'});
  EXPECT_EQ(d.estado, decodificador_parmrk::e_ff_00);
}

}  // namespace
