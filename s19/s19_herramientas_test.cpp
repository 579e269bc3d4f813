// The S19 files of the usual tools, as the programs that read a user's file take
// them: what is left out of the text before the reader sees it, and the files that
// are refused for holding nothing to load.
#include "s19/s19_herramientas.h"

#include <gtest/gtest.h>

#include <string>

#include "apoyo/temporal.h"
#include "s19/s19_prueba.h"

namespace {

using prueba_s19::registro;

const std::string s1 = registro(0x0000, {0x86, 0x01});
const std::string s1_lf = registro(0x0000, {0x86, 0x01}, "\n");
const std::string s9 = "S9030000FC\r\n";

TEST(S19Herramientas, TextoQueLeeElLector) {
  const struct {
    const char* nombre;
    std::string texto, leido;
    bool s0, s5;
  } casos[] = {
      {"S1 and S9 with CR LF: as it is", s1 + s9, s1 + s9, false, false},
      {"m68hc11-objcopy: the leading S0 left out", "S0080000612E7331398B\r\n" + s1 + s9, s1 + s9, true, false},
      {"srec_cat: S0 and S5 left out, line feeds made CR LF",
       "S0080000612E7331398B\n" + s1_lf + "S5030001FB\nS9030000FC\n", s1 + s9, true, true},
      {"srec_cat -CRLF", "S0080000612E7331398B\r\n" + s1 + "S5030001FB\r\n" + s9, s1 + s9, true, true},
      {"an S9 without a line end", s1 + "S5030001FB\r\nS9030000FC", s1 + "S9030000FC", false, true},
      {"an S5 between data records stays, for the reader to refuse", s1 + "S5030001FB\r\n" + s1 + s9,
       s1 + "S5030001FB\r\n" + s1 + s9, false, false},
      {"an S0 after the first line stays", s1 + "S0030000FC\r\n" + s9, s1 + "S0030000FC\r\n" + s9, false, false},
      {"an S0 with no line after it stays", "S0030000FC", "S0030000FC", false, false},
      {"text mode: Control-Z ends the file, carriage returns go", s1 + s9 + "\x1A" "basura", s1 + s9, false, false},
      {"what follows the S9 is kept", s1 + s9 + "S5030001FB\r\n", s1 + s9 + "S5030001FB\r\n", false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    ajustes_s19 a;
    EXPECT_EQ(adaptar_s19(c.texto, a), c.leido);
    EXPECT_EQ(a.cabecera_s0, c.s0);
    EXPECT_EQ(a.cuenta_s5, c.s5);
  }
}

TEST(S19Herramientas, FicherosLeidosYRechazados) {
  const struct {
    const char* nombre;
    std::string texto;
    std::size_t notas;
    const char* error;  // nullptr: read
  } casos[] = {
      {"srec_cat's file", "S0080000612E7331398B\n" + s1_lf + "S5030001FB\nS9030000FC\n", 2, nullptr},
      {"only an S9", s9, 0, ": El fichero no contiene ningún dato"},
      {"only an S0 and an S9", "S0080000612E7331398B\r\n" + s9, 1, ": El fichero no contiene ningún dato"},
      {"records without data bytes", registro(0x0000, {}) + s9, 0, ": El fichero no contiene ningún dato"},
      {"the reader's own refusal", s1 + "S2080000000102F4\r\n" + s9, 0, ": Fichero no está en formato .S19"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    carpeta_temporal dir;
    const std::string ruta = dir.escribir("prog.s19", c.texto);
    S19 img{0, 0, nullptr};
    std::string nombre, error;
    std::vector<std::string> notas;
    const bool leido = leer_s19_de_herramienta(ruta, &img, nombre, notas, error);
    EXPECT_EQ(nombre, ruta);
    EXPECT_EQ(notas.size(), c.notas);
    if (c.error) {
      EXPECT_FALSE(leido);
      EXPECT_EQ(error, ruta + c.error);
      EXPECT_EQ(img.cabeza, nullptr);
    } else {
      ASSERT_TRUE(leido) << error;
      EXPECT_EQ(getnregs19(img), 1);
      EXPECT_EQ(getnbytes19(img), 2);
    }
    cerrar_s19(img);
  }
}

TEST(S19Herramientas, NotasYNombreComoLosCompletaElLector) {
  carpeta_temporal dir;
  dir.escribir("prog.S19", "S0080000612E7331398B\r\n" + s1 + "S5030001FB\r\n" + s9);
  S19 img{0, 0, nullptr};
  std::string nombre, error;
  std::vector<std::string> notas;
  ASSERT_TRUE(leer_s19_de_herramienta(dir.de("prog"), &img, nombre, notas, error)) << error;
  cerrar_s19(img);
  EXPECT_EQ(nombre, dir.de("prog.S19"));
  EXPECT_EQ(notas, (std::vector<std::string>{"Nota: se omite el registro S0 de cabecera de " + nombre,
                                             "Nota: se omite el registro S5 de cuenta de " + nombre}));
}

}  // namespace
