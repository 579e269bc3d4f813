// The page's files: which names pass, and what a write leaves on disk whatever
// happens to it: the new file whole, or the old one untouched, and no temporary.
#include "pagina/ficheros.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "apoyo/temporal.h"

namespace {

namespace fs = std::filesystem;

std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Everything in the folder, by name.
std::vector<std::string> contenido(const fs::path& carpeta) {
  std::vector<std::string> r;
  for (const auto& e : fs::directory_iterator(carpeta)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

TEST(NombresDeFichero, PasanNombresLlanosConSuExtensionYNadaMas) {
  const struct {
    const char* nombre;
    bool lecciones;  // where the course's lessons are allowed
    bool valido;
    tipo_fichero tipo;
  } casos[] = {
      {"luces.vlk", false, true, tipo_fichero::vlk},
      {"Sala_2-b.mundo", false, true, tipo_fichero::mundo},
      {"01_luz.md", true, true, tipo_fichero::md},
      {"01_luz.md", false, false, {}},  // a lesson only in the course
      {"luces.VLK", false, false, {}},
      {"luces", false, false, {}},
      {".vlk", false, false, {}},
      {"luces.vlk.txt", false, false, {}},
      {"a.b.vlk", false, false, {}},
      {"../luces.vlk", false, false, {}},
      {"sub/luces.vlk", false, false, {}},
      {"sub\\luces.vlk", false, false, {}},
      {"/etc/luces.vlk", false, false, {}},
      {"C:luces.vlk", false, false, {}},
      {"luces .vlk", false, false, {}},
      {"luces\n.vlk", false, false, {}},
      {"lúces.vlk", false, false, {}},
      {"luces$.vlk", false, false, {}},
      {"", false, false, {}},
      {"con.vlk", false, false, {}},
      {"CON.mundo", false, false, {}},
      {"Nul.vlk", false, false, {}},
      {"aux.vlk", false, false, {}},
      {"prn.vlk", false, false, {}},
      {"com1.vlk", false, false, {}},
      {"LPT9.mundo", false, false, {}},
      {"com0.vlk", false, true, tipo_fichero::vlk},  // no device of that number
      {"com10.vlk", false, true, tipo_fichero::vlk},
      {"consola.vlk", false, true, tipo_fichero::vlk},
      {"nul-2.vlk", false, true, tipo_fichero::vlk},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    tipo_fichero t{};
    EXPECT_EQ(nombre_fichero_valido(c.nombre, c.lecciones, t), c.valido);
    if (c.valido) {
      EXPECT_EQ(t, c.tipo);
    }
  }
  tipo_fichero t;
  EXPECT_TRUE(nombre_fichero_valido(std::string(60, 'a') + ".vlk", false, t));
  EXPECT_FALSE(nombre_fichero_valido(std::string(61, 'a') + ".vlk", false, t));
}

TEST(NombresDeFichero, UnaVersionSigueAlContenido) {
  EXPECT_EQ(version_de("SALIDA(1,ON);\n"), version_de(std::string("SALIDA(1,ON);\n")));
  EXPECT_NE(version_de("SALIDA(1,ON);\n"), version_de("SALIDA(1,OF);\n"));
  EXPECT_NE(version_de(""), version_de(std::string(1, '\0')));
}

class EscrituraFichero : public testing::Test {
 protected:
  carpeta_temporal carpeta;
  std::string version, error;
  escritura escribir(const std::string& nombre, const std::string& texto, const std::string* v, bool reemplazar) {
    return escribir_fichero(carpeta.ruta(), nombre, texto, v, reemplazar, version, error);
  }
};

// A new file is written; an existing one only with the version it was read at, or
// when the user said to replace it; and no temporary file is ever left.
TEST_F(EscrituraFichero, SustituyeSoloLaVersionLeidaOAlConfirmarse) {
  ASSERT_EQ(escribir("a.vlk", "uno\n", nullptr, false), escritura::escrito) << error;
  std::string leida = version;
  EXPECT_EQ(leida, version_de("uno\n"));
  EXPECT_EQ(escribir("a.vlk", "dos\n", nullptr, false), escritura::existe);
  EXPECT_EQ(leer(carpeta.ruta() / "a.vlk"), "uno\n");
  ASSERT_EQ(escribir("a.vlk", "dos\n", &leida, false), escritura::escrito);
  EXPECT_EQ(leer(carpeta.ruta() / "a.vlk"), "dos\n");
  // Another tab still holds the first version: refused, the file as the second left it.
  EXPECT_EQ(escribir("a.vlk", "tres\n", &leida, false), escritura::cambiado);
  EXPECT_EQ(leer(carpeta.ruta() / "a.vlk"), "dos\n");
  ASSERT_EQ(escribir("a.vlk", "tres\n", &leida, true), escritura::escrito);
  EXPECT_EQ(leer(carpeta.ruta() / "a.vlk"), "tres\n");
  EXPECT_EQ(contenido(carpeta.ruta()), std::vector<std::string>{"a.vlk"});
}

// A link in the folder, or anything that is not a regular file, is neither read nor
// written through, nor replaced; what it points at stays as it was.
TEST_F(EscrituraFichero, NuncaPorUnEnlaceNiEnAlgoQueNoSeaUnFichero) {
  carpeta_temporal fuera;
  std::string objetivo = fuera.escribir("secreto.vlk", "fuera\n");
  fs::create_symlink(objetivo, carpeta.ruta() / "enlace.vlk");
  fs::create_symlink(fuera.ruta(), carpeta.ruta() / "carpeta.vlk");
  fs::create_directory(carpeta.ruta() / "dir.vlk");
  ASSERT_EQ(::mkfifo((carpeta.ruta() / "fifo.vlk").c_str(), 0600), 0);
  for (const char* nombre : {"enlace.vlk", "carpeta.vlk", "dir.vlk", "fifo.vlk"}) {
    SCOPED_TRACE(nombre);
    EXPECT_EQ(escribir(nombre, "dentro\n", nullptr, true), escritura::no_regular);
    std::string t;
    auto antes = std::chrono::steady_clock::now();
    EXPECT_EQ(leer_fichero(carpeta.ruta(), nombre, 1000, t), lectura::no_legible);
    EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::seconds(5));  // a FIFO does not hold it
  }
  EXPECT_EQ(leer(objetivo), "fuera\n");
  EXPECT_EQ(contenido(fuera.ruta()), std::vector<std::string>{"secreto.vlk"});
  EXPECT_TRUE(fs::is_symlink(carpeta.ruta() / "enlace.vlk"));
  // The listing shows only the plain files.
  carpeta.escribir("bueno.vlk", "x\n");
  carpeta.escribir("malo nombre.vlk", "x\n");
  auto lista = listar_carpeta(carpeta.ruta(), false);
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].nombre, "bueno.vlk");
}

TEST_F(EscrituraFichero, LecturasAcotadasYUnFicheroQueFaltaLoDice) {
  carpeta.escribir("largo.vlk", std::string(2000, 'a'));
  std::string t;
  EXPECT_EQ(leer_fichero(carpeta.ruta(), "largo.vlk", 2000, t), lectura::leido);
  EXPECT_EQ(t.size(), 2000u);
  EXPECT_EQ(leer_fichero(carpeta.ruta(), "largo.vlk", 1999, t), lectura::no_legible);
  EXPECT_EQ(leer_fichero(carpeta.ruta(), "no.vlk", 1999, t), lectura::no_existe);
}

// A write that fails leaves what was there whole and no temporary behind: the
// rename cannot replace a folder of the name, and (for a user other than root) a
// folder without write permission takes no file at all.
TEST_F(EscrituraFichero, UnaEscrituraFallidaDejaEnteroLoQueHabia) {
  fs::create_directory(carpeta.ruta() / "d.vlk");
  std::ofstream(carpeta.ruta() / "d.vlk" / "dentro") << "x";
  std::string e;
  EXPECT_FALSE(escribir_atomico(carpeta.ruta() / "d.vlk", "nuevo\n", e));
  EXPECT_FALSE(e.empty());
  EXPECT_EQ(leer(carpeta.ruta() / "d.vlk" / "dentro"), "x");
  EXPECT_EQ(contenido(carpeta.ruta()), std::vector<std::string>{"d.vlk"});
  if (::geteuid() == 0) return;  // root writes into any folder
  ASSERT_EQ(escribir("a.vlk", "viejo\n", nullptr, false), escritura::escrito);
  fs::permissions(carpeta.ruta(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(escribir("a.vlk", "nuevo\n", nullptr, true), escritura::error);
  fs::permissions(carpeta.ruta(), fs::perms::owner_all);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(leer(carpeta.ruta() / "a.vlk"), "viejo\n");
  EXPECT_EQ(contenido(carpeta.ruta()), (std::vector<std::string>{"a.vlk", "d.vlk"}));
}

// Readers never see half a file: while one thread rewrites a file again and again,
// every read finds one whole version or the other.
TEST_F(EscrituraFichero, UnLectorVeUnaVersionEnteraOLaOtra) {
  const std::string a(200000, 'a'), b(100000, 'b');
  ASSERT_TRUE(escribir_atomico(carpeta.ruta() / "m.mundo", a, error));
  std::atomic<bool> fin{false};
  std::thread escritor([&] {
    std::string e;
    for (int i = 0; i < 40; ++i) escribir_atomico(carpeta.ruta() / "m.mundo", i % 2 ? a : b, e);
    fin = true;
  });
  int lecturas = 0;
  while (!fin) {
    std::string t = leer(carpeta.ruta() / "m.mundo");
    ASSERT_TRUE(t == a || t == b) << t.size();
    ++lecturas;
  }
  escritor.join();
  EXPECT_GT(lecturas, 0);
  EXPECT_EQ(contenido(carpeta.ruta()), std::vector<std::string>{"m.mundo"});
}

}  // namespace
