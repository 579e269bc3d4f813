#include "platform/modo_entrada.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/teclado.h"

namespace {

using namespace bit_entrada_consola;

// A console's usual mode: QuickEdit on, line input with echo, insert mode (0x20),
// mouse input (0x10).
constexpr std::uint32_t habitual = 0x0001 | 0x0002 | 0x0004 | 0x0010 | 0x0020 | 0x0040 | 0x0080;

struct caso_modo {
  const char* nombre;
  std::uint32_t original;
  std::uint32_t teclas;
  std::uint32_t linea_;
};

TEST(ModoEntrada, TeclasYLineaSinEdicionRapida) {
  const caso_modo casos[] = {
      {"a console with QuickEdit on", habitual, 0x0001 | 0x0010 | 0x0020 | 0x0080, habitual & ~edicion_rapida},
      {"QuickEdit off already", habitual & ~edicion_rapida, 0x0001 | 0x0010 | 0x0020 | 0x0080,
       habitual & ~edicion_rapida},
      // Without the extended flags bit, QuickEdit's bit is not read: it must be set.
      {"a mode that never said", 0x0000, procesada | extendidas, procesada | linea | eco | extendidas},
      {"Ctrl-C left unprocessed by another program", linea | eco, procesada | extendidas,
       procesada | linea | eco | extendidas},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(modo_teclas(c.original), c.teclas);
    EXPECT_EQ(modo_linea(c.original), c.linea_);
  }
}

#ifdef _WIN32
// On a real console (run from tests/windows/consola_wine.py on wine's console): while
// the keyboard is taken QuickEdit is off, in key and in line mode alike, and the
// console's mode comes back as it was.
TEST(ModoEntrada, ConsolaSinEdicionRapidaYDevuelta) {
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  DWORD antes = 0;
  if (!GetConsoleMode(h, &antes)) GTEST_SKIP() << "standard input is no console";
  ASSERT_TRUE(SetConsoleMode(h, antes | ENABLE_EXTENDED_FLAGS | ENABLE_QUICK_EDIT_MODE));
  DWORD encontrado = 0;
  ASSERT_TRUE(GetConsoleMode(h, &encontrado));
  ASSERT_NE(encontrado & ENABLE_QUICK_EDIT_MODE, 0u) << "this console keeps no QuickEdit bit";
  teclado_iniciar();
  DWORD m = 0;
  ASSERT_TRUE(GetConsoleMode(h, &m));
  EXPECT_EQ(m & ENABLE_QUICK_EDIT_MODE, 0u);
  EXPECT_EQ(m & ENABLE_LINE_INPUT, 0u);
  teclado_preparar_linea();
  ASSERT_TRUE(GetConsoleMode(h, &m));
  EXPECT_EQ(m & ENABLE_QUICK_EDIT_MODE, 0u);
  EXPECT_NE(m & ENABLE_LINE_INPUT, 0u);
  teclado_devolver();
  ASSERT_TRUE(GetConsoleMode(h, &m));
  EXPECT_EQ(m, encontrado);
  SetConsoleMode(h, antes);
}
#endif

}  // namespace
