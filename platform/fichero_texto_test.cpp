#include "platform/fichero_texto.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "apoyo/temporal.h"

namespace {

// Everything the file delivers through requests of `n` bytes, with the size of each request's answer.
std::string leer_todo(const std::string& contenido, int n, std::string* tamanos = nullptr) {
  fichero_temporal t(contenido);
  fichero_texto_ptr f(ft_abrir(t.ruta.c_str()));
  EXPECT_TRUE(f);
  std::string resultado;
  char buf[16];
  for (;;) {
    int r = ft_leer(f.get(), buf, n);
    EXPECT_GE(r, 0);
    if (r <= 0) break;
    if (tamanos) *tamanos += static_cast<char>('0' + r);
    resultado.append(buf, static_cast<size_t>(r));
  }
  // Reads at the end keep delivering nothing, without error.
  EXPECT_EQ(ft_leer(f.get(), buf, n), 0);
  return resultado;
}

TEST(FicheroTexto, ByteAByte) {
  struct caso {
    std::string entrada;
    std::string esperado;
  };
  const caso casos[] = {
      {"SALIDA(1,ON);\r\nESPERA(5);\r\n", "SALIDA(1,ON);\nESPERA(5);\n"},
      {"a\nb\n", "a\nb\n"},
      {"ab\x1a" "cd", "ab"},
      {"\x1a", ""},
      {"", ""},
      {std::string("a\0b", 3), std::string("a\0b", 3)},  // a NUL passes through to the lexer
      {"\r\r\r", ""},
      {"x\r", "x"},
  };
  for (const caso& c : casos) {
    SCOPED_TRACE(c.entrada);
    EXPECT_EQ(leer_todo(c.entrada, 1), c.esperado);
  }
}

TEST(FicheroTexto, PeticionesDeVariosBytes) {
  // A request consumes its bytes; the carriage returns among them are not delivered,
  // and one in the last place is made up for by the next byte of the file.
  std::string tamanos;
  EXPECT_EQ(leer_todo("S1\r\nS9", 2, &tamanos), "S1\nS9");
  EXPECT_EQ(tamanos, "212");
  tamanos.clear();
  EXPECT_EQ(leer_todo("A\rBC", 2, &tamanos), "ABC");
  EXPECT_EQ(tamanos, "21");
  tamanos.clear();
  EXPECT_EQ(leer_todo("ABC\x1a" "DEF", 4, &tamanos), "ABC");
  EXPECT_EQ(tamanos, "3");
}

// Only a regular file opens: a folder, a device, or a FIFO with nobody writing to it
// (whose open would wait for a writer) is refused at once.
TEST(FicheroTexto, SoloFicherosRegulares) {
  carpeta_temporal carpeta;
  std::vector<std::string> rutas = {(carpeta.ruta() / "no_existe.vlk").string(), carpeta.ruta().string()};
#ifdef _WIN32
  rutas.push_back("NUL");
#else
  rutas.push_back("/dev/null");
  const std::string fifo = (carpeta.ruta() / "tuberia").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  rutas.push_back(fifo);
#endif
  for (const std::string& ruta : rutas) {
    SCOPED_TRACE(ruta);
    EXPECT_EQ(ft_abrir(ruta.c_str()), nullptr);
  }
}

// A UTF-8 byte-order mark at the very start is skipped, in whatever size of request;
// anywhere else it is text like any other.
TEST(FicheroTexto, MarcaDeOrdenAlPrincipio) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    std::string entrada;
    std::string esperado;
  } casos[] = {
      {bom + "SALIDA(1,ON);\r\n", "SALIDA(1,ON);\n"},
      {bom, ""},
      {bom + bom + "x", bom + "x"},
      {"x" + bom, "x" + bom},
      {"\xEF\xBB", "\xEF\xBB"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(::testing::PrintToString(c.entrada));
    for (int n : {1, 2, 5}) {
      SCOPED_TRACE(n);
      EXPECT_EQ(leer_todo(c.entrada, n), c.esperado);
    }
  }
}

// A planned failure at a raw position: the bytes before it are delivered, every
// read from there on fails, the end of the file included, and only the next file
// opened is touched.
TEST(FicheroTexto, FalloPlaneado) {
  const std::string contenido = "A\r\nB" + std::string(20000, 'x');
  std::string sin_cr = contenido;
  std::erase(sin_cr, '\r');
  fichero_temporal t(contenido);
  for (long posicion : {0L, 1L, 3L, 4L, 8192L, 8193L, 20004L}) {
    SCOPED_TRACE(posicion);
    ft_fallar_lectura(posicion);
    fichero_texto_ptr f(ft_abrir(t.ruta.c_str()));
    ASSERT_TRUE(f);
    std::string leido;
    char c;
    int r;
    while ((r = ft_leer(f.get(), &c, 1)) == 1) leido += c;
    EXPECT_EQ(r, -1);
    EXPECT_EQ(ft_leer(f.get(), &c, 1), -1);
    EXPECT_EQ(leido, sin_cr.substr(0, static_cast<std::size_t>(posicion > 1 ? posicion - 1 : posicion)));
  }
  EXPECT_EQ(leer_todo(contenido, 1), sin_cr);
  ft_fallar_lectura(3);
  ft_fallar_lectura(-5);
  EXPECT_EQ(leer_todo(contenido, 1), sin_cr);
}

}  // namespace
