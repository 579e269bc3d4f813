#include "s19/ascbin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr byte intacto = 0xBEEF;  // a value no conversion can produce

TEST(Ascbin, UnDigito) {
  // Every byte value: only "0"-"9" and "A"-"F" are digits.
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    byte v = intacto;
    int esperado_ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    EXPECT_EQ(char1tobyte(static_cast<char>(c), &v), esperado_ok);
    if (esperado_ok)
      EXPECT_EQ(v, std::stoi(std::string(1, static_cast<char>(c)), nullptr, 16));
    else
      EXPECT_EQ(v, intacto);
  }
}

struct caso_lectura {
  const char* texto;
  int ok;
  unsigned valor;
};

TEST(Ascbin, DosDigitos) {
  const caso_lectura casos[] = {
      {"0A", 1, 10}, {"FF", 1, 255}, {"00", 1, 0}, {"7F", 1, 127}, {"A0", 1, 160},
      {"0a", 0, 0},  {"G0", 0, 0},   {" 1", 0, 0}, {"1 ", 0, 0},   {"f0", 0, 0},
      {"\xC1" "1", 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    byte v = intacto;
    EXPECT_EQ(char2tobyte(c.texto, &v), c.ok);
    EXPECT_EQ(v, c.ok ? c.valor : intacto);
  }
}

TEST(Ascbin, DosDigitosSinTerminador) {
  // Only the two characters needed are looked at.
  const char sin_nul[2] = {'3', 'C'};
  byte v = intacto;
  EXPECT_EQ(char2tobyte(sin_nul, &v), 1);
  EXPECT_EQ(v, 0x3C);
}

TEST(Ascbin, CuatroDigitos) {
  const caso_lectura casos[] = {
      {"B600", 1, 46592}, {"0000", 1, 0},  {"FFFF", 1, 65535}, {"0102", 1, 0x0102},
      {"1234", 1, 0x1234},
      {"12G4", 0, 0},     {"123g", 0, 0},  {"b600", 0, 0},     {"12 4", 0, 0},
      {"00-1", 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    std::uint16_t v = intacto;
    EXPECT_EQ(char4toint(c.texto, &v), c.ok);
    EXPECT_EQ(v, c.ok ? c.valor : intacto);
  }
}

TEST(Ascbin, EscribeUnDigito) {
  for (int v = 0; v < 16; ++v) {
    SCOPED_TRACE(v);
    char c = '?';
    ASSERT_EQ(bytetochar1(static_cast<byte>(v), &c), 1);
    EXPECT_EQ(c, "0123456789ABCDEF"[v]);
  }
  for (byte v : {byte{16}, byte{255}, byte{0xFFFF}}) {
    SCOPED_TRACE(v);
    char c = '?';
    EXPECT_EQ(bytetochar1(v, &c), 0);
    EXPECT_EQ(c, '?');
  }
}

struct caso_escritura {
  std::int32_t num;
  const char* texto;  // null: the conversion fails
};

TEST(Ascbin, EscribeDosDigitos) {
  const caso_escritura casos[] = {
      {0, "00"}, {255, "FF"}, {10, "0A"}, {0xA5, "A5"}, {16, "10"},
      {256, nullptr}, {-1, nullptr}, {-16, nullptr}, {4096, nullptr}, {32767, nullptr},
      {-32768, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.num);
    char cad[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(bytetochar2(static_cast<std::int16_t>(c.num), cad), c.texto != nullptr);
    if (c.texto != nullptr) {
      EXPECT_STREQ(cad, c.texto);
    } else {
      EXPECT_EQ(std::string(cad, 4), "xxxx");
    }
    EXPECT_EQ(cad[3], 'x');
  }
}

TEST(Ascbin, EscribeCuatroDigitos) {
  const caso_escritura casos[] = {
      {0, "0000"}, {65535, "FFFF"}, {0xB600, "B600"}, {0x00FF, "00FF"}, {0x1000, "1000"},
      {65536, nullptr}, {16777216, nullptr}, {-1, nullptr}, {-256, nullptr},
      {0x7FFFFFFF, nullptr}, {-0x7FFFFFFF - 1, nullptr}, {0x10000FF, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.num);
    char cad[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(inttochar4(c.num, cad), c.texto != nullptr);
    if (c.texto != nullptr) {
      EXPECT_STREQ(cad, c.texto);
    } else {
      EXPECT_EQ(std::string(cad, 6), "xxxxxx");
    }
    EXPECT_EQ(cad[5], 'x');
  }
}

TEST(Ascbin, IdaYVuelta) {
  // Writing then reading every 16-bit value gives it back.
  for (std::int32_t v = 0; v <= 0xFFFF; ++v) {
    char cad[5];
    std::uint16_t leido = 0;
    ASSERT_EQ(inttochar4(v, cad), 1);
    ASSERT_EQ(char4toint(cad, &leido), 1);
    ASSERT_EQ(leido, v);
  }
}

}  // namespace
