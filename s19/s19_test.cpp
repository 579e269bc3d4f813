#include "s19/s19.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fichero_texto.h"
#include "s19/s19_prueba.h"

namespace {

using prueba_s19::registro;

// What the reader says of the files the cases give it.
const char* const no_se_abre = "Archivo no encontrado o error al abrir el archivo";
const char* const no_se_lee = "No se puede leer el fichero";
const char* const formato = "Fichero no está en formato .S19";
const char* const checksum = "Checksum erróneo";
const char* const org = "Conflicto con las directivas ORG";
const char* const sin_memoria = "No hay memoria suficiente";

std::string texto(const char* t) { return t == nullptr ? "(null)" : t; }

class S19Lectura : public ::testing::Test {
 protected:
  void SetUp() override { reset_s19(); }
  void TearDown() override { cerrar_s19(img); }

  // Reads `texto` as file `nombre`; gives abrir_s19's result.
  int leer(const std::string& texto, int modo, const char* nombre = "f.s19") {
    std::string ruta = dir.escribir(nombre, texto);
    std::vector<char> buf(ruta.begin(), ruta.end());
    buf.resize(buf.size() + 5, '\0');
    return abrir_s19(buf.data(), &img, modo);
  }

  carpeta_temporal dir;
  sfichs19 img{7, 7, nullptr};
};

// A valid record made by m68hc11-objcopy, and the S9 it closed with.
const std::string r_objcopy = "S11300008E00FF8655B70080CE10007C008120FB57";
const std::string s9 = "S9030000FC";

struct caso {
  const char* nombre;
  std::string texto;
  int modo;
  const char* error;  // null: read successfully
  int nreg;
  int nbytes;
};

TEST_F(S19Lectura, TablaDeTextos) {
  const std::vector<byte> tres{1, 2, 3};
  const std::vector<byte> treinta_y_dos(32, 0xEE);
  const std::vector<byte> treinta_y_siete(37, 0x5A);
  std::string mal_checksum = r_objcopy;
  mal_checksum.replace(mal_checksum.size() - 2, 2, "58");
  std::string minusculas = r_objcopy;
  minusculas.replace(8, 2, "8e");

  const caso casos[] = {
      {"solo S9", s9 + "\r\n", 1, nullptr, 0, 0},
      {"solo el tipo S9", "S9", 1, nullptr, 0, 0},
      {"objcopy, CR LF", r_objcopy + "\r\n" + s9 + "\r\n", 1, nullptr, 1, 16},
      {"objcopy, LF", r_objcopy + "\n" + s9 + "\n", 1, nullptr, 1, 16},
      {"cabecera S0", "S0090000706F2E7331390C\r\n" + r_objcopy + "\r\n" + s9 + "\r\n", 1, formato, 0, 0},
      {"minusculas", minusculas + "\r\n" + s9 + "\r\n", 0, formato, 0, 0},
      {"S9 en minusculas", "s9030000FC\r\n", 0, formato, 0, 0},
      {"tipo S2", "S2080000008E00FF86F1\r\n" + s9, 0, formato, 0, 0},
      {"tipo S5", "S5030001FB\r\n" + s9, 0, formato, 0, 0},
      {"checksum erroneo, modo 0", mal_checksum + "\r\n" + s9, 0, nullptr, 1, 16},
      {"checksum erroneo, modo 1", mal_checksum + "\r\n" + s9, 1, checksum, 0, 0},
      {"checksum erroneo, modo 2", mal_checksum + "\r\n" + s9, 2, nullptr, 1, 16},
      {"0x0100 y 0x0102", registro(0x0100, tres) + registro(0x0102, tres) + s9, 1, org, 0, 0},
      {"0x0100 y 0x0103", registro(0x0100, tres) + registro(0x0103, tres) + s9, 1, nullptr, 2, 6},
      {"cuenta 3", registro(0x0200, {}) + s9, 1, nullptr, 1, 0},
      {"cuenta 3 y luego su direccion", registro(0x0200, {}) + registro(0x0200, tres) + s9, 1, nullptr, 2, 3},
      {"cuenta 3 y luego antes", registro(0x0200, {}) + registro(0x01FF, tres) + s9, 1, org, 0, 0},
      {"cuenta 40", registro(0x1000, treinta_y_siete) + s9, 1, nullptr, 1, 37},
      {"cuenta 2", "S1020000FD\r\n" + s9, 0, formato, 0, 0},
      // Followed by plenty of digits: nothing may be stored for the missing room.
      {"cuenta 2 con datos detras", "S1020000" + std::string(200, '0') + "\r\n" + s9, 0, formato, 0, 0},
      {"cuenta 0", "S1000000FF\r\n" + s9, 0, formato, 0, 0},
      {"cuenta 41", "S1290000" + std::string(2 * 38, '0') + "D6\r\n" + s9, 0, formato, 0, 0},
      {"cuenta FF", "S1FF0000" + std::string(2 * 252, '0') + "00\r\n" + s9, 0, formato, 0, 0},
      {"fin pasado 0xFFFF y 0x0010", registro(0xFFF0, treinta_y_dos) + registro(0x0010, tres) + s9, 1, nullptr, 2, 35},
      {"fin pasado 0xFFFF y 0x000F", registro(0xFFF0, treinta_y_dos) + registro(0x000F, tres) + s9, 1, org, 0, 0},
      {"bytes tras S9", r_objcopy + "\r\n" + "S9zz basura\x01\xFF\r\nS0 mas", 1, nullptr, 1, 16},
      {"S1 tras S9", r_objcopy + "\r\n" + "S9" + r_objcopy + "\r\n", 1, nullptr, 1, 16},
      {"Control-Z tras S9", r_objcopy + "\r\n" + s9 + "\r\n\x1a" + "S1", 1, nullptr, 1, 16},
      {"solo CR", r_objcopy + "\r" + s9 + "\r", 1, formato, 0, 0},
      {"sin fin de linea", r_objcopy + s9, 1, formato, 0, 0},
      {"otro caracter como fin de linea", r_objcopy + "X" + s9, 1, formato, 0, 0},
      // A line feed ends the record; any other byte takes the next one with it.
      {"espacio y CR LF", r_objcopy + " \r\n" + s9, 1, nullptr, 1, 16},
      {"espacio y LF", r_objcopy + " \n" + s9, 1, nullptr, 1, 16},
      {"dos caracteres cualesquiera", r_objcopy + "XY" + s9, 1, nullptr, 1, 16},
      {"LF y otro caracter", r_objcopy + "\nX" + s9, 1, formato, 0, 0},
      {"linea en blanco entre registros", r_objcopy + "\n\n" + s9, 1, nullptr, 1, 16},
      {"linea en blanco CR LF", r_objcopy + "\r\n\r\n" + registro(0x0100, tres) + s9, 1, nullptr, 2, 19},
      {"lineas en blanco y espacio", r_objcopy + " \r\n\n\n" + s9 + "\n", 1, nullptr, 1, 16},
      {"lineas en blanco hasta el final", r_objcopy + "\n\n\n", 1, formato, 0, 0},
      {"CR CR LF", r_objcopy + "\r\r\n" + s9, 1, nullptr, 1, 16},
      {"fichero vacio", "", 1, formato, 0, 0},
      {"sin S9", r_objcopy + "\r\n", 1, formato, 0, 0},
      {"solo una S", r_objcopy + "\r\nS", 1, formato, 0, 0},
      {"cortado en la cuenta", "S11", 1, formato, 0, 0},
      {"cortado en la direccion", "S11300", 1, formato, 0, 0},
      {"cortado en los datos", r_objcopy.substr(0, 21), 1, formato, 0, 0},
      {"cortado en el checksum", r_objcopy.substr(0, r_objcopy.size() - 1), 1, formato, 0, 0},
      {"cortado antes del fin de linea", r_objcopy, 1, formato, 0, 0},
      {"Control-Z en los datos", r_objcopy.substr(0, 20) + "\x1a" + r_objcopy.substr(20) + "\r\n" + s9, 1, formato, 0, 0},
      {"CR al principio de un campo", r_objcopy.substr(0, 20) + "\r" + r_objcopy.substr(20) + "\r\n" + s9, 1, formato, 0, 0},
      {"CR al final de un campo", r_objcopy.substr(0, 21) + "\r" + r_objcopy.substr(21) + "\r\n" + s9, 1, nullptr, 1, 16},
      {"direccion no hexadecimal", "S113G0008E00FF8655B70080CE10007C008120FB57\r\n" + s9, 0, formato, 0, 0},
      {"checksum no hexadecimal", r_objcopy.substr(0, r_objcopy.size() - 2) + "5X\r\n" + s9, 0, formato, 0, 0},
      {"error en el segundo registro", r_objcopy + "\r\n" + "S1130010GG\r\n" + s9, 0, formato, 0, 0},
      {"tercer registro fuera de orden",
       registro(0x10, tres) + registro(0x20, tres) + registro(0x21, tres) + s9, 1, org, 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    int r = leer(c.texto, c.modo);
    EXPECT_EQ(r, c.error == nullptr);
    EXPECT_EQ(texto(geterrors19()), texto(c.error));
    EXPECT_EQ(getnregs19(img), c.nreg);
    EXPECT_EQ(getnbytes19(img), c.nbytes);
    // The list holds exactly nreg records whose sizes add up to nbytes.
    int n = 0, total = 0;
    for (const registros1* p = img.cabeza; p != nullptr; p = p->sig) {
      ++n;
      total += p->tam;
    }
    EXPECT_EQ(n, c.nreg);
    EXPECT_EQ(total, c.nbytes);
    liberar_s19(&img);
  }
}

TEST_F(S19Lectura, FicheroQueNoSePuedeAbrirOLeer) {
  char falta[256];
  std::snprintf(falta, sizeof falta - 4, "%s", dir.de("no_existe.s19").c_str());
  EXPECT_EQ(abrir_s19(falta, &img, 1), 0);
  EXPECT_STREQ(geterrors19(), no_se_abre);
  EXPECT_EQ(img.nreg, 0);
  EXPECT_EQ(img.nbytes, 0);
  EXPECT_EQ(img.cabeza, nullptr);

  // A folder (or a FIFO, or a device) is no file to open, and is not waited on.
  ASSERT_TRUE(std::filesystem::create_directory(dir.de("carpeta.s19")));
  char carpeta[256];
  std::snprintf(carpeta, sizeof carpeta - 4, "%s", dir.de("carpeta.s19").c_str());
  EXPECT_EQ(abrir_s19(carpeta, &img, 1), 0);
  EXPECT_STREQ(geterrors19(), no_se_abre);
  EXPECT_EQ(img.nreg, 0);

  // A file whose reads fail.
  ft_fallar_lectura(0);
  EXPECT_EQ(leer(s9, 1), 0);
  EXPECT_STREQ(geterrors19(), no_se_lee);
  EXPECT_EQ(img.nreg, 0);

  // The error number goes back to 0 with the next successful reading.
  EXPECT_EQ(leer(s9, 1), 1);
  EXPECT_EQ(geterrors19(), nullptr);
}

TEST(S19Extension, CompletaElNombre) {
  struct {
    const char* nombre;
    std::size_t capacidad;
    int ok;
    const char* resultado;
  } casos[] = {
      {"prog", 9, 1, "prog.S19"},
      {"prog", 20, 1, "prog.S19"},
      {"prog", 8, 0, "prog"},
      {"", 5, 1, ".S19"},
      {"prog.s19", 9, 1, "prog.s19"},
      {"prog.", 6, 1, "prog."},
      {"prog.hex", 9, 1, "prog.hex"},
      {"dir.d/prog", 11, 1, "dir.d/prog"},
      {"./prog", 7, 1, "./prog"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    char buf[32];
    std::memset(buf, '#', sizeof buf);
    std::strcpy(buf, c.nombre);
    EXPECT_EQ(extensions19(buf, c.capacidad), c.ok);
    EXPECT_STREQ(buf, c.resultado);
    // Nothing is written past the buffer the caller gave.
    for (std::size_t i = std::max(c.capacidad, std::strlen(c.nombre) + 1); i < sizeof buf; ++i)
      ASSERT_EQ(buf[i], '#') << i;
  }
}

TEST_F(S19Lectura, AbreConLaExtensionCompletada) {
  dir.escribir("prog.S19", registro(0x0040, {0x86, 0x55}) + s9);
  dir.escribir("otro.hex", registro(0x0050, {0x01}) + s9);

  char nombre[256];
  std::snprintf(nombre, sizeof nombre - 4, "%s", dir.de("prog").c_str());
  ASSERT_EQ(abrir_s19(nombre, &img, 1), 1);
  EXPECT_EQ(std::string(nombre), dir.de("prog.S19"));
  std::uint16_t d = 0;
  ASSERT_EQ(leerdir_s19(img, 1, &d), 1);
  EXPECT_EQ(d, 0x0040);
  liberar_s19(&img);

  std::snprintf(nombre, sizeof nombre - 4, "%s", dir.de("otro.hex").c_str());
  ASSERT_EQ(abrir_s19(nombre, &img, 1), 1);
  ASSERT_EQ(leerdir_s19(img, 1, &d), 1);
  EXPECT_EQ(d, 0x0050);
  liberar_s19(&img);

  // "otro" gets ".S19" and that file does not exist.
  std::snprintf(nombre, sizeof nombre - 4, "%s", dir.de("otro").c_str());
  EXPECT_EQ(abrir_s19(nombre, &img, 1), 0);
  EXPECT_STREQ(geterrors19(), no_se_abre);
}

TEST_F(S19Lectura, ConsultasPorNumeroDeRegistro) {
  const std::vector<std::vector<byte>> datos = {
      {0x8E, 0x00, 0xFF}, {}, std::vector<byte>(37, 0xA5), {0x00, 0xFF}};
  const std::uint16_t dirs[] = {0x0000, 0x0010, 0x0010, 0xB600};
  std::string t;
  for (std::size_t i = 0; i < datos.size(); ++i) t += registro(dirs[i], datos[i], "\n");
  ASSERT_EQ(leer(t + s9, 1), 1);
  ASSERT_EQ(getnregs19(img), 4);
  EXPECT_EQ(getnbytes19(img), 42);

  for (std::uint16_t n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    std::uint16_t d = 0xDEAD;
    ASSERT_EQ(leerdir_s19(img, n, &d), 1);
    EXPECT_EQ(d, dirs[n - 1]);
    byte cod[37];
    std::fill(std::begin(cod), std::end(cod), 0xBEEF);
    byte tam = 0xBEEF;
    ASSERT_EQ(leercod_s19(img, n, cod, &tam), 1);
    ASSERT_EQ(tam, datos[n - 1].size());
    EXPECT_EQ(std::vector<byte>(cod, cod + tam), datos[n - 1]);
    for (int i = tam; i < 37; ++i) EXPECT_EQ(cod[i], 0xBEEF);
  }
  for (std::uint16_t n : {0, 5, 0xFFFF}) {
    SCOPED_TRACE(n);
    std::uint16_t d = 0xDEAD;
    byte cod[37] = {0xBEEF};
    byte tam = 0xBEEF;
    EXPECT_EQ(leerdir_s19(img, n, &d), 0);
    EXPECT_EQ(leercod_s19(img, n, cod, &tam), 0);
    EXPECT_EQ(d, 0xDEAD);
    EXPECT_EQ(tam, 0xBEEF);
    EXPECT_EQ(cod[0], 0xBEEF);
  }
}

TEST_F(S19Lectura, FalloDejaLaImagenVaciaYReutilizable) {
  // Two good records, then a checksum error: the records read are released.
  std::string t = registro(0x10, {1, 2}) + registro(0x20, {3, 4});
  std::string malo = registro(0x30, {5});
  malo[malo.size() - 3] = malo[malo.size() - 3] == '0' ? '1' : '0';
  ASSERT_EQ(leer(t + malo + s9, 1), 0);
  EXPECT_STREQ(geterrors19(), checksum);
  EXPECT_EQ(img.cabeza, nullptr);
  EXPECT_EQ(getnregs19(img), 0);
  EXPECT_EQ(getnbytes19(img), 0);
  cerrar_s19(img);  // harmless on the empty image

  ASSERT_EQ(leer(t + s9, 1), 1);
  EXPECT_EQ(getnregs19(img), 2);
  EXPECT_EQ(geterrors19(), nullptr);
}

TEST_F(S19Lectura, ContadoresDe16BitsLlenos) {
  // Records of 37 bytes one after the other, round the address space and on.
  const std::vector<byte> datos(37, 0x42);
  struct {
    const char* nombre;
    int registros;
    bool cabe;
  } casos[] = {
      {"65527 bytes", 1771, true},
      {"65564 bytes", 1772, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::string t;
    for (int k = 0; k < c.registros; ++k) t += registro((37u * k) & 0xFFFF, datos, "\n");
    EXPECT_EQ(leer(t + s9, 0), c.cabe ? 1 : 0);
    EXPECT_EQ(texto(geterrors19()), texto(c.cabe ? nullptr : sin_memoria));
    EXPECT_EQ(getnbytes19(img), c.cabe ? 37 * c.registros : 0);
    liberar_s19(&img);
  }
  // Empty records at one address: the record count is what fills up.
  std::string vacio = registro(0x0000, {}, "\n");
  std::string t;
  t.reserve(vacio.size() * 65536);
  for (int k = 0; k < 65535; ++k) t += vacio;
  EXPECT_EQ(leer(t + s9, 1), 1);
  EXPECT_EQ(getnregs19(img), 65535);
  liberar_s19(&img);
  EXPECT_EQ(leer(t + vacio + s9, 1), 0);
  EXPECT_STREQ(geterrors19(), sin_memoria);
  EXPECT_EQ(getnregs19(img), 0);
}

// Reads an S19 file made by the tools and lays its records out over a 64 KiB
// space; gives the bytes from `origen` on, as many as `largo`.
std::vector<byte> contenido(sfichs19 img, unsigned origen, std::size_t largo) {
  std::vector<int> memoria(0x10000, -1);
  for (std::uint16_t n = 1; n <= getnregs19(img); ++n) {
    std::uint16_t d;
    byte cod[37], tam;
    EXPECT_EQ(leerdir_s19(img, n, &d), 1);
    EXPECT_EQ(leercod_s19(img, n, cod, &tam), 1);
    for (int i = 0; i < tam; ++i) {
      EXPECT_EQ(memoria[(d + i) & 0xFFFF], -1) << "byte stored twice";
      memoria[(d + i) & 0xFFFF] = cod[i];
    }
  }
  std::vector<byte> r;
  for (std::size_t i = 0; i < largo; ++i) r.push_back(static_cast<byte>(memoria[origen + i]));
  return r;
}

// A program with code and a table long enough to need several records.
const char* const fuente_prueba =
    "        .text\n"
    "inicio: lds   #0x00ff\n"
    "        ldx   #tabla\n"
    "otro:   ldaa  0,x\n"
    "        staa  0x1004\n"
    "        inx\n"
    "        cpx   #fin\n"
    "        bne   otro\n"
    "        bra   inicio\n"
    "tabla:  .byte 0x00,0x11,0x22,0x33,0x44,0x55,0x66,0x77,0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff\n"
    "        .byte 0xfe,0xdc,0xba,0x98,0x76,0x54,0x32,0x10,0x0f,0x1e,0x2d,0x3c,0x4b,0x5a,0x69,0x78\n"
    "        .ascii \"VELKO S19 prueba de lectura\"\n"
    "fin:\n";

struct caso_herramienta {
  const char* nombre;
  unsigned origen;
  std::string orden;  // makes prog.s19 from prog.elf / prog.bin in the folder
  bool cabecera;      // the tool writes an S0 header that the test strips
  bool crlf;          // the tool ends lines with CR LF
};

TEST_F(S19Lectura, FicherosDeLasHerramientas) {
  const caso_herramienta casos[] = {
      {"objcopy", 0x0000, "m68hc11-objcopy -O srec prog.elf prog.s19", true, true},
      {"objcopy 0xB600, registros de 8", 0xB600,
       "m68hc11-objcopy -O srec --srec-len=8 prog.elf prog.s19", true, true},
      {"srec_cat", 0x0040,
       "srec_cat prog.bin -binary -offset 0x40 -execution-start-address=0x40 -o prog.s19 "
       "-motorola -disable=header -disable=data-count",
       false, false},
      {"srec_cat, lineas largas", 0xC000,
       "srec_cat prog.bin -binary -offset 0xC000 -execution-start-address=0xC000 -o prog.s19 "
       "-motorola -disable=header -disable=data-count -line-length=78",
       false, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    carpeta_temporal d;
    ASSERT_TRUE(prueba_s19::ensamblar(d, fuente_prueba, c.origen))
        << "needs m68hc11-as, m68hc11-ld and m68hc11-objcopy (binutils-m68hc1x)";
    ASSERT_TRUE(prueba_s19::ejecutar("cd '" + d.ruta().string() + "' && " + c.orden))
        << "needs srec_cat (srecord)";
    std::string bin = prueba_s19::leer_todo(d.de("prog.bin"));
    std::string s19 = prueba_s19::leer_todo(d.de("prog.s19"));
    ASSERT_GT(bin.size(), 64u);
    ASSERT_EQ(s19.find("\r\n") != std::string::npos, c.crlf);
    if (c.cabecera) {
      ASSERT_EQ(s19.substr(0, 2), "S0");
      s19.erase(0, s19.find('\n') + 1);
    }
    ASSERT_EQ(leer(s19, 1, "herramienta.s19"), 1) << texto(geterrors19());
    EXPECT_GT(getnregs19(img), 1);
    EXPECT_EQ(getnbytes19(img), bin.size());
    std::vector<byte> esperado(bin.begin(), bin.end());
    for (auto& b : esperado) b &= 0xFF;
    EXPECT_EQ(contenido(img, c.origen, bin.size()), esperado);
    liberar_s19(&img);
  }
}

}  // namespace
