#include "s19/s19util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "s19/s19_prueba.h"

namespace {

struct trozo {
  unsigned dir;
  int tam;
  int primero = 1;  // the record's bytes are primero, primero + 1, ... (mod 256)
};

// An image built record by record, as the reader lays it out; released at the end.
struct imagen_prueba {
  explicit imagen_prueba(const std::vector<trozo>& trozos) {
    registros1** ultimo = &img.cabeza;
    for (const auto& t : trozos) {
      auto* r = new registros1{};
      r->dir = static_cast<std::uint16_t>(t.dir);
      r->tam = static_cast<std::uint16_t>(t.tam);
      for (int i = 0; i < t.tam; ++i) r->codigo[i] = static_cast<byte>((t.primero + i) & 0xFF);
      *ultimo = r;
      ultimo = &r->sig;
      ++img.nreg;
      img.nbytes = static_cast<std::uint16_t>(img.nbytes + t.tam);
    }
  }
  ~imagen_prueba() { liberar_s19(&img); }
  sfichs19 img{0, 0, nullptr};
};

struct caso_situacion {
  const char* nombre;
  std::vector<trozo> trozos;
  int clase;
  int ov;         // -7: untouched
  int eeprom;     // what check_eeprom gives on its own
};

TEST(S19Util, Clasificacion) {
  const caso_situacion casos[] = {
      {"sin registros", {}, 1, 0, 1},
      {"0x0000 a 0x00FF", {{0x0000, 37}, {0x0025, 37}, {0x00F6, 10}}, 1, 0, 0},
      {"un byte mas en 0x0100", {{0x0000, 37}, {0x00F6, 10}, {0x0100, 1}}, 1, 1, 0},
      {"ultimo registro un byte largo", {{0x0000, 37}, {0x00F6, 11}}, 1, 1, 0},
      {"un byte en 0x00FF", {{0x00FF, 1}}, 1, 0, 0},
      {"dos bytes desde 0x00FF", {{0x00FF, 2}}, 1, 1, 0},
      {"0x00F0 con 32 bytes", {{0x00F0, 32}}, 1, 1, 0},
      {"RAM y luego 0xB600", {{0x0000, 4}, {0xB600, 4}}, 1, 1, 0},
      {"cuenta 3 en 0x0000", {{0x0000, 0}}, 1, 0, 0},
      {"empieza en 0x0100", {{0x0100, 4}}, 3, -7, 0},
      {"cuenta 3 en 0x0100", {{0x0100, 0}}, 3, -7, 0},
      {"EEPROM", {{0xB600, 4}}, 2, 0, 1},
      {"EEPROM hasta 0xB7FF", {{0xB600, 37}, {0xB7F0, 16}}, 2, 0, 1},
      {"EEPROM hasta 0xB800", {{0xB600, 37}, {0xB7F0, 17}}, 2, 1, 1},
      {"EEPROM y luego 0xC000", {{0xB600, 4}, {0xC000, 4}}, 2, 1, 1},
      {"empieza en 0xB7FF", {{0xB7FF, 1}}, 2, 0, 1},
      {"empieza en 0xB5FF", {{0xB5FF, 1}}, 3, -7, 0},
      {"empieza en 0xB800", {{0xB800, 1}}, 3, -7, 0},
      {"empieza en 0xC000", {{0xC000, 4}}, 3, -7, 0},
      // A record that runs over the top of the address space has bytes outside
      // the window although its 16-bit end lies low.
      {"RAM y vectores hasta 0xFFFF", {{0x0000, 4}, {0xFFFE, 2}}, 1, 1, 0},
      {"RAM y registro que da la vuelta", {{0x0000, 4}, {0xFFF0, 32}}, 1, 1, 0},
      {"EEPROM y registro que da la vuelta", {{0xB600, 4}, {0xFFF0, 32}, {0x0010, 1}}, 2, 1, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    imagen_prueba p(c.trozos);
    int ov = -7;
    EXPECT_EQ(situacion_progs19(p.img, &ov), c.clase);
    EXPECT_EQ(ov, c.ov);

    int ov_ram = -7;
    EXPECT_EQ(check_ramint(p.img, &ov_ram), c.clase == 1);
    EXPECT_EQ(ov_ram, c.clase == 1 ? c.ov : -7);
    int ov_ee = -7;
    EXPECT_EQ(check_eeprom(p.img, &ov_ee), c.eeprom);
    if (c.clase == 2) {
      EXPECT_EQ(ov_ee, c.ov);
    }
    if (c.eeprom == 0) {
      EXPECT_EQ(ov_ee, -7);
    }
  }
}

// Expected memory: each entry -1 (left out) or the value the program puts there.
std::vector<int> esperado(const std::vector<trozo>& trozos, unsigned base, int largo) {
  std::vector<int> m(largo, -1);
  for (const auto& t : trozos)
    for (int i = 0; i < t.tam; ++i) {
      unsigned a = (t.dir + i) & 0xFFFF;
      if (a >= base && a < base + largo) m[a - base] = (t.primero + i) & 0xFF;
    }
  return m;
}

struct caso_imagen {
  const char* nombre;
  std::vector<trozo> trozos;
};

TEST(S19Util, ImagenDeRamInterna) {
  const caso_imagen casos[] = {
      {"sin registros", {}},
      {"dos trozos", {{0x0010, 5, 0x80}, {0x0020, 37, 0}}},
      {"0x00F0 con 32 bytes: se quedan 16", {{0x00F0, 32, 0x40}}},
      {"toda la RAM", {{0x0000, 37, 0}, {0x0025, 37, 37}, {0x004A, 37, 74}, {0x006F, 37, 111},
                       {0x0094, 37, 148}, {0x00B9, 37, 185}, {0x00DE, 34, 222}}},
      {"fuera de la RAM", {{0x0100, 20}, {0xB600, 20}}},
      {"con la vuelta en 16 bits", {{0xFFF0, 32, 0xA0}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    imagen_prueba p(c.trozos);
    std::vector<byte> ram(tam_ramint, 0x1234), oc(tam_ramint, 0x1234);
    s19toramint(p.img, ram.data(), oc.data());
    auto m = esperado(c.trozos, 0, tam_ramint);
    for (int a = 0; a < tam_ramint; ++a) {
      SCOPED_TRACE(a);
      EXPECT_EQ(ram[a], m[a] < 0 ? 0 : m[a]);
      EXPECT_EQ(oc[a], m[a] < 0 ? 0 : 1);
    }
  }
  // The cases the table leans on, stated directly.
  imagen_prueba p({{0x00F0, 32, 0x40}});
  std::vector<byte> ram(tam_ramint), oc(tam_ramint);
  s19toramint(p.img, ram.data(), oc.data());
  EXPECT_EQ(ram[0xF0], 0x40);
  EXPECT_EQ(ram[0xFF], 0x4F);
  EXPECT_EQ(oc[0xEF], 0);
  EXPECT_EQ(ram[0x00], 0);
  EXPECT_EQ(oc[0x00], 0);
}

TEST(S19Util, ImagenDeEeprom) {
  const caso_imagen casos[] = {
      {"sin registros", {}},
      {"dentro", {{0xB600, 37, 0x10}, {0xB700, 3, 0xF0}}},
      {"por debajo a medias", {{0xB5F8, 16, 0x20}}},
      {"por encima a medias", {{0xB7F8, 16, 0x30}}},
      {"fuera del todo", {{0x0000, 30}, {0xB800, 30}, {0xFFF0, 16}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    imagen_prueba p(c.trozos);
    std::vector<byte> ee(tam_eeprom, 0x1234), oc(tam_eeprom, 0x1234);
    s19toeeprom(p.img, ee.data(), oc.data());
    auto m = esperado(c.trozos, 0xB600, tam_eeprom);
    for (int k = 0; k < tam_eeprom; ++k) {
      SCOPED_TRACE(k);
      // Places the program leaves out keep what the caller put there.
      EXPECT_EQ(ee[k], m[k] < 0 ? 0x1234 : m[k]);
      EXPECT_EQ(oc[k], m[k] < 0 ? 0 : 1);
    }
  }
}

std::vector<std::string> lineas(const std::string& t) {
  std::vector<std::string> r;
  std::size_t i = 0, j;
  while ((j = t.find('\n', i)) != std::string::npos) {
    r.push_back(t.substr(i, j - i));
    i = j + 1;
  }
  r.push_back(t.substr(i));
  return r;
}

std::string repetir(const std::string& s, int n) {
  std::string r;
  while (n-- > 0) r += s;
  return r;
}

TEST(S19Util, TextoDeImagenACero) {
  std::vector<byte> ram(tam_ramint, 0);
  std::string buf(largo_raminttoc + 8, '#');
  raminttoc(ram.data(), buf.data());
  ASSERT_EQ(buf[largo_raminttoc], '\0');
  EXPECT_EQ(buf.substr(largo_raminttoc + 1), std::string(7, '#'));
  std::string texto(buf.c_str());
  EXPECT_EQ(texto.size(), 1336u);
  auto l = lineas(texto);
  ASSERT_EQ(l.size(), 19u);
  EXPECT_EQ(l[0], "unsigned short int programint[256]={");
  for (int i = 1; i <= 17; ++i) EXPECT_EQ(l[i], repetir("0x00,", 15)) << i;
  EXPECT_EQ(l[18], "0x00,};");
}

// The values of the text, in order, read back with the C library.
std::vector<unsigned> valores(const std::string& texto) {
  std::vector<unsigned> r;
  std::size_t i = texto.find('{') + 1;
  unsigned v;
  int leidos;
  while (std::sscanf(texto.c_str() + i, " 0x%2X,%n", &v, &leidos) == 1) {
    r.push_back(v);
    i += leidos;
  }
  EXPECT_EQ(texto.substr(i), "};");
  return r;
}

TEST(S19Util, TextoDeUnProgramaReal) {
  // A program assembled for internal RAM, read from its S19 file.
  carpeta_temporal d;
  const char* fuente =
      "        .text\n"
      "        lds   #0x00ff\n"
      "        ldaa  #0xa5\n"
      "        staa  0x1004\n"
      "        bra   .\n"
      "        .byte 0x01,0x23,0x45,0x67,0x89,0xab,0xcd,0xef\n";
  ASSERT_TRUE(prueba_s19::ensamblar(d, fuente, 0x0030));
  ASSERT_TRUE(prueba_s19::ejecutar("cd '" + d.ruta().string() + "' && srec_cat prog.bin -binary -offset 0x30 "
                                   "-execution-start-address=0x30 -o prog.s19 -motorola "
                                   "-disable=header -disable=data-count"));
  std::string bin = prueba_s19::leer_todo(d.de("prog.bin"));
  std::string nombre = d.de("prog.s19");
  nombre.resize(nombre.size() + 5);
  sfichs19 img;
  ASSERT_EQ(abrir_s19(nombre.data(), &img, 1), 1);
  std::vector<byte> ram(tam_ramint), oc(tam_ramint);
  s19toramint(img, ram.data(), oc.data());
  cerrar_s19(img);

  std::vector<char> buf(largo_raminttoc + 1);
  raminttoc(ram.data(), buf.data());
  std::string texto(buf.data());
  EXPECT_EQ(texto.size(), 1336u);
  EXPECT_EQ(lineas(texto).size(), 19u);
  auto v = valores(texto);
  ASSERT_EQ(v.size(), 256u);
  for (unsigned a = 0; a < 256; ++a) {
    unsigned k = a - 0x30;
    EXPECT_EQ(v[a], a >= 0x30 && k < bin.size() ? static_cast<unsigned char>(bin[k]) : 0u) << a;
  }
  EXPECT_NE(texto.find("0x8E,0x00,0xFF,0x86,0xA5,0xB7,0x10,0x04"), std::string::npos);
}

TEST(S19Util, TextoConEntradasFueraDeRango) {
  std::vector<byte> ram(tam_ramint);
  for (int i = 0; i < tam_ramint; ++i) ram[i] = static_cast<byte>(i * 0x0101 + 0x100);
  std::vector<char> buf(largo_raminttoc + 1);
  raminttoc(ram.data(), buf.data());
  std::string texto(buf.data());
  ASSERT_EQ(texto.size(), 1336u);
  auto v = valores(texto);
  ASSERT_EQ(v.size(), 256u);
  for (unsigned i = 0; i < 256; ++i) EXPECT_EQ(v[i], i) << i;
}

}  // namespace
