#include "platform/ruta.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/fichero_temporal.h"

namespace {

// Names with letters outside ASCII, as a user's profile or a program may have them.
constexpr const char* nombres[] = {"Información", "ñandú.vlk", "canción 2.mundo", "Zürich", "ascii.vlk"};

// A file made under each name in a folder whose own name has an accent is found, read
// and removed by that name, and its name comes back as it was given.
TEST(Ruta, NombresUtf8HastaElSistemaYDeVuelta) {
  std::string base;
  ASSERT_TRUE(crear_carpeta_temporal("intvelko-ruta-", base));
  const std::string carpeta = base + "/Información";
  std::error_code ec;
  ASSERT_TRUE(std::filesystem::create_directory(ruta_utf8(carpeta), ec)) << ec.message();
  EXPECT_TRUE(std::filesystem::is_directory(ruta_utf8(carpeta)));
  for (const char* nombre : nombres) {
    SCOPED_TRACE(nombre);
    const std::string ruta = carpeta + "/" + nombre;
    EXPECT_EQ(texto_ruta(ruta_utf8(ruta)), ruta);
    std::FILE* f = abrir_fichero(ruta, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("SALIDA(1,ON);\n", f);
    std::fclose(f);
    std::string hallado;
    for (const auto& e : std::filesystem::directory_iterator(ruta_utf8(carpeta)))
      if (texto_ruta(e.path().filename()) == nombre) hallado = texto_ruta(e.path());
    ASSERT_FALSE(hallado.empty()) << "the folder lists it under its own name";
    EXPECT_EQ(ruta_utf8(hallado), ruta_utf8(ruta));
    f = abrir_fichero(hallado, "rb");
    ASSERT_NE(f, nullptr);
    char buf[32] = {};
    EXPECT_EQ(std::fread(buf, 1, sizeof buf - 1, f), 14u);
    std::fclose(f);
    EXPECT_TRUE(std::filesystem::remove(ruta_utf8(ruta), ec)) << ec.message();
  }
  EXPECT_TRUE(std::filesystem::is_empty(ruta_utf8(carpeta)));
  std::filesystem::remove_all(ruta_utf8(base), ec);
}

}  // namespace
