// velkocarga end to end on the simulated board: programs of the user's own in
// internal RAM and in the EEPROM, run and seen through the trace; a fault on the
// line during the EEPROM write; files and command lines refused without a byte on
// the line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "apoyo/lanzar.h"
#include "s19/s19_prueba.h"
#include "tests/carga_prueba.h"

namespace {

namespace fs = std::filesystem;

// Counts on port B, a step every few milliseconds.
const char* const contador_ram = R"(
        .text
        .globl _start
_start: ldx   #0x1000
        clr   4,x
bucle:  ldy   #1250
espera: dey
        bne   espera
        inc   4,x
        bra   bucle
)";

// Two writes to port B, then a loop that writes nothing.
const char* const programa_eeprom = R"(
        .text
        .globl _start
_start: ldx   #0x1000
        ldaa  #0x5A
        staa  4,x
        ldaa  #0xA5
        staa  4,x
fin:    bra   fin
)";

// The last value the trace shows for each EEPROM address.
std::map<long, long> eeprom_final(const std::vector<evento_traza>& eventos) {
  std::map<long, long> m;
  for (const evento_traza& e : eventos)
    if (e.ev == "eeprom") m[e.addr] = e.val;
  return m;
}

std::map<long, long> esperado_en(const std::vector<std::uint8_t>& bytes, long base) {
  std::map<long, long> m;
  for (std::size_t k = 0; k < bytes.size(); ++k) m[base + static_cast<long>(k)] = bytes[k];
  return m;
}

class velkocarga : public prueba_carga {};

TEST_F(velkocarga, ProgramaDeRamDeCualquierRutaCorreHastaUnaTecla) {
  // A long name with spaces in a folder of its own: no limit on the name.
  fs::path dir = carpeta.ruta() / "mis programas del 68HC11";
  fs::create_directory(dir);
  fs::path s19 = dir / (std::string(180, 'c') + " cuenta.s19");
  ASSERT_TRUE(ensamblar_s19(carpeta.ruta(), contador_ram, 0x0000, s19));
  arrancar({"-com1", s19.string()});
  ASSERT_TRUE(term.esperar("hasta que se pulse una tecla\n\r")) << term.pantalla();
  std::vector<long> cuenta;
  for (int k = 0; k < 500 && cuenta.size() < 20; ++k) {
    term.leer_durante(20ms);
    cuenta = escrito_tras_arranque(eventos(), 0xFF, 0x1004);
  }
  term.escribir("x");
  ASSERT_EQ(fin(), 0) << term.pantalla();
  std::string p = term.pantalla();
  EXPECT_NE(p.find("Nota: se omite el registro S0 de cabecera de " + s19.string() + "\n\r"), std::string::npos) << p;
  EXPECT_NE(p.find(" OK!!\n\rPROGRAMA EN MARCHA\n\r"), std::string::npos) << p;
  EXPECT_TRUE(p.ends_with("Tarjeta simulada detenida\n\r")) << p;
  ASSERT_GE(cuenta.size(), 20u);
  for (long k = 0; k < 20; ++k) EXPECT_EQ(cuenta[static_cast<std::size_t>(k)], k);
  EXPECT_EQ(contar(eventos(), "boot"), 1u) << "one bootstrap download, nothing else started";
}

TEST_F(velkocarga, ProgramaDeEepromEscritoVerificadoYArrancadoTrasUnReset) {
  fs::path s19 = carpeta.ruta() / "dos.s19";
  ASSERT_TRUE(ensamblar_s19(carpeta.ruta(), programa_eeprom, 0xB600, s19));
  // A board without the server program: it is loaded first.
  arrancar({"-com1", "--segundos", "1", s19.string()});
  ASSERT_EQ(fin(), 0) << term.pantalla();
  std::string p = term.pantalla();
  EXPECT_NE(p.find("CARGANDO SOFTWARE"), std::string::npos) << p;
  EXPECT_NE(p.find("VERIFICANDO LA EEPROM........OK!\n\r"), std::string::npos) << p;
  std::vector<evento_traza> ev = eventos();
  EXPECT_EQ(eeprom_final(ev), esperado_en(leer_bytes(fs::path(s19).replace_extension(".bin")), 0xB600));
  // The start comes after every EEPROM byte, through a reset.
  std::size_t ultimo_eeprom = 0, arranque = ev.size(), reset = ev.size();
  for (std::size_t k = 0; k < ev.size(); ++k) {
    if (ev[k].ev == "eeprom") ultimo_eeprom = k;
    if (ev[k].ev == "reset" && k > ultimo_eeprom) reset = k;
    if (ev[k].ev == "boot" && ev[k].val == 0x00) arranque = k;
  }
  ASSERT_LT(arranque, ev.size()) << "the EEPROM program was not started";
  EXPECT_LT(ultimo_eeprom, reset);
  EXPECT_LT(reset, arranque);
  EXPECT_EQ(escrito_tras_arranque(ev, 0x00, 0x1004), (std::vector<long>{0x5A, 0xA5}));
}

TEST_F(velkocarga, NoArrancarEscribeLaEepromYNoArrancaNada) {
  fs::path s19 = carpeta.ruta() / "dos.s19";
  ASSERT_TRUE(ensamblar_s19(carpeta.ruta(), programa_eeprom, 0xB600, s19));
  arrancar({"-com1", s19.string(), "--no-arrancar"}, "cargada");
  ASSERT_EQ(fin(), 0) << term.pantalla();
  EXPECT_NE(term.pantalla().find("Programa grabado; no se arranca"), std::string::npos) << term.pantalla();
  std::vector<evento_traza> ev = eventos();
  EXPECT_EQ(eeprom_final(ev), esperado_en(leer_bytes(fs::path(s19).replace_extension(".bin")), 0xB600));
  EXPECT_EQ(contar(ev, "reset"), 0u);
  EXPECT_EQ(contar(ev, "boot"), 0u);
}

TEST_F(velkocarga, ByteSueltoDuranteLaEscrituraDeEepromNombraLaDireccion) {
  // 128 bytes take about five seconds to write; the board sends a stray 00 well inside them.
  fs::path s19 = carpeta.ruta() / "datos.s19";
  ASSERT_TRUE(ensamblar_s19(carpeta.ruta(), "        .text\n        .globl _start\n_start: .fill 128, 1, 0x11\n",
                            0xB600, s19));
  carpeta.escribir("guion.txt", "1500 ruido 00\n");
  arrancar({"-com1", s19.string()}, "cargada,guion=" + (carpeta.ruta() / "guion.txt").string());
  ASSERT_EQ(fin(), 1) << term.pantalla();
  std::vector<std::string> errores = lineas_de_error();
  ASSERT_EQ(errores.size(), 1u) << term.pantalla();
  const std::string antes = "Error: EEPROM no verificada en la dirección $";
  const std::string despues = ": la tarjeta no devuelve el byte enviado";
  std::size_t a = errores[0].find(antes);
  ASSERT_NE(a, std::string::npos) << errores[0];
  std::string cifras = errores[0].substr(a + antes.size(), 4);
  ASSERT_EQ(cifras.find_first_not_of("0123456789ABCDEF"), std::string::npos) << errores[0];
  EXPECT_EQ(errores[0].substr(a + antes.size() + 4), despues) << errores[0];
  long dir = std::stol(cifras, nullptr, 16);
  EXPECT_GT(dir, 0xB600);
  EXPECT_LT(dir, 0xB680);
  for (const auto& [addr, val] : eeprom_final(eventos())) {
    if (addr > dir) {
      EXPECT_EQ(val, 0xFF) << "programmed past the failure at " << std::hex << addr;
    }
  }
  EXPECT_EQ(contar(eventos(), "boot"), 0u);
}

// The S-record files of the usual tools, made from one objcopy output: each is
// loaded, with a note for every record left out, and runs.
struct fichero_de_herramienta {
  const char* nombre;
  const char* orden;  // makes prog.s19 from objcopy.s19 in the folder; nullptr: objcopy's own
  std::vector<const char*> notas;
};

void PrintTo(const fichero_de_herramienta& f, std::ostream* os) { *os << f.nombre; }

class carga_de_herramienta : public prueba_carga, public ::testing::WithParamInterface<fichero_de_herramienta> {};

TEST_P(carga_de_herramienta, CargaConUnaNotaPorCadaRegistroApartado) {
  const fs::path objcopy = carpeta.ruta() / "objcopy.s19", s19 = carpeta.ruta() / "prog.s19";
  ASSERT_TRUE(ensamblar_s19(carpeta.ruta(), contador_ram, 0x0000, objcopy));
  if (GetParam().orden) {
    ASSERT_EQ(std::system(("cd '" + carpeta.ruta().string() + "' && " + GetParam().orden).c_str()), 0)
        << "srec_cat (srecord) is needed: " << GetParam().orden;
  } else {
    fs::copy_file(objcopy, s19);
  }
  arrancar({"-com1", "--segundos", "1", s19.string()});
  ASSERT_EQ(fin(), 0) << term.pantalla();
  std::string p = term.pantalla();
  std::string notas;
  for (const char* n : GetParam().notas) notas += std::string(n) + s19.string() + "\n\r";
  EXPECT_TRUE(p.starts_with(notas + "PUERTO: COM1\n\r")) << p;
  std::vector<long> cuenta = escrito_tras_arranque(eventos(), 0xFF, 0x1004);
  ASSERT_GE(cuenta.size(), 5u) << "the program did not run";
  for (long k = 0; k < 5; ++k) EXPECT_EQ(cuenta[static_cast<std::size_t>(k)], k);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, carga_de_herramienta,
    ::testing::Values(
        fichero_de_herramienta{"Objcopy", nullptr, {"Nota: se omite el registro S0 de cabecera de "}},
        fichero_de_herramienta{"SrecCat",
                               "srec_cat objcopy.s19 -o prog.s19",
                               {"Nota: se omite el registro S0 de cabecera de ",
                                "Nota: se omite el registro S5 de cuenta de "}},
        fichero_de_herramienta{"SrecCatCrlf",
                               "srec_cat objcopy.s19 -o prog.s19 -CRLF",
                               {"Nota: se omite el registro S0 de cabecera de ",
                                "Nota: se omite el registro S5 de cuenta de "}},
        fichero_de_herramienta{"SrecCatSinCabecera", "srec_cat objcopy.s19 -o prog.s19 -CRLF -disable=header",
                               {"Nota: se omite el registro S5 de cuenta de "}}),
    [](const ::testing::TestParamInfo<fichero_de_herramienta>& i) { return std::string(i.param.nombre); });

struct fichero_rechazado {
  const char* nombre;
  std::string (*preparar)(const fs::path& carpeta);  // gives the path to load
  const char* mensaje;
};

void PrintTo(const fichero_rechazado& f, std::ostream* os) { *os << f.nombre; }

class carga_rechazada : public prueba_carga, public ::testing::WithParamInterface<fichero_rechazado> {};

// The trace file is left in place before the run: opening the line would have emptied it.
TEST_P(carga_rechazada, UnaLineaYNadaEnLaLineaSerie) {
  const std::string marca = "sin tocar\n";
  carpeta.escribir("traza.jsonl", marca);
  std::string ruta = GetParam().preparar(carpeta.ruta());
  ASSERT_FALSE(ruta.empty()) << "the file could not be made";
  arrancar({"-com1", ruta});
  ASSERT_EQ(fin(), 1) << term.pantalla();
  std::vector<std::string> errores = lineas_de_error();
  ASSERT_EQ(errores.size(), 1u) << term.pantalla();
  EXPECT_NE(errores[0].find(GetParam().mensaje), std::string::npos) << errores[0];
  EXPECT_TRUE(term.pantalla().ends_with(errores[0] + "\n\r")) << "the failure is the last line";
  EXPECT_EQ(term.pantalla().find("PUERTO"), std::string::npos) << term.pantalla();
  EXPECT_EQ(prueba_s19::leer_todo(ruta_traza()), marca) << "the simulated board was started";
}

std::string escribir_registros(const fs::path& carpeta, const std::string& texto) {
  std::string r = (carpeta / "prog.s19").string();
  std::ofstream(r, std::ios::binary) << texto;
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, carga_rechazada,
    ::testing::Values(
        fichero_rechazado{"ParaC000",
                          [](const fs::path& c) {
                            fs::path s = c / "c000.s19";
                            return ensamblar_s19(c, programa_eeprom, 0xC000, s) ? s.string() : std::string();
                          },
                          "c000.s19: El programa no es para la RAM interna"},
        fichero_rechazado{"DesbordaLaRam",
                          [](const fs::path& c) {
                            return escribir_registros(
                                c, prueba_s19::registro(0x00F0, std::vector<byte>(32, 0x01)) + "S9030000FC\r\n");
                          },
                          "prog.s19: El programa desborda los 256 bytes de la RAM interna"},
        fichero_rechazado{"DesbordaLaEeprom",
                          [](const fs::path& c) {
                            return escribir_registros(
                                c, prueba_s19::registro(0xB7F0, std::vector<byte>(32, 0x01)) + "S9030000FC\r\n");
                          },
                          "prog.s19: El programa desborda los 512 bytes de la EEPROM"},
        fichero_rechazado{"ChecksumErroneo",
                          [](const fs::path& c) {
                            std::string r = prueba_s19::registro(0x0000, {0x01, 0x02});
                            r[r.size() - 3] = r[r.size() - 3] == '0' ? '1' : '0';
                            return escribir_registros(c, r + "S9030000FC\r\n");
                          },
                          "prog.s19: Checksum erróneo"},
        fichero_rechazado{"NoEsS19",
                          [](const fs::path& c) { return escribir_registros(c, "S2080000000102F4\r\nS9030000FC\r\n"); },
                          "prog.s19: Fichero no está en formato .S19"},
        fichero_rechazado{"SoloFin", [](const fs::path& c) { return escribir_registros(c, "S9030000FC\r\n"); },
                          "prog.s19: El fichero no contiene ningún dato"},
        fichero_rechazado{"CabeceraYCuentaSinDatos",
                          [](const fs::path& c) {
                            return escribir_registros(c, "S0080000612E7331398B\nS5030000FC\nS9030000FC\n");
                          },
                          "prog.s19: El fichero no contiene ningún dato"},
        fichero_rechazado{"RegistroSinBytes",
                          [](const fs::path& c) {
                            return escribir_registros(c, prueba_s19::registro(0x0000, {}) + "S9030000FC\r\n");
                          },
                          "prog.s19: El fichero no contiene ningún dato"},
        fichero_rechazado{"UnaCarpeta",
                          [](const fs::path& c) {
                            fs::create_directory(c / "carpeta.s19");
                            return (c / "carpeta.s19").string();
                          },
                          "carpeta.s19: no es un fichero regular"},
        // Nobody writes to it: opening it to read would wait for ever.
        fichero_rechazado{"UnaTuberia",
                          [](const fs::path& c) {
                            fs::path t = c / "tuberia.s19";
                            return mkfifo(t.c_str(), 0600) == 0 ? t.string() : std::string();
                          },
                          "tuberia.s19: no es un fichero regular"},
        fichero_rechazado{"NoExiste", [](const fs::path& c) { return (c / "no_existe").string(); },
                          "no_existe.S19: Archivo no encontrado o error al abrir el archivo"}),
    [](const ::testing::TestParamInfo<fichero_rechazado>& i) { return std::string(i.param.nombre); });

struct linea_de_ordenes {
  const char* nombre;
  std::vector<std::string> argumentos;
  int estado;
  const char* texto;  // status 0: how standard output starts; otherwise all of standard error
};

void PrintTo(const linea_de_ordenes& l, std::ostream* os) { *os << l.nombre; }

class ordenes_carga : public ::testing::TestWithParam<linea_de_ordenes> {};

// The GNU conventions, as a script meets them: the help and the version on standard
// output with status 0; a bad command line in one line on standard error, status 2.
TEST_P(ordenes_carga, ContestanSinTocarLaPlaca) {
  carpeta_temporal carpeta;
  const std::string marca = "sin tocar\n";
  const std::string traza = carpeta.escribir("traza.jsonl", marca);
  carpeta.escribir("a.s19", "S9030000FC\r\n");
  std::vector<std::string> args = GetParam().argumentos;
  args.insert(args.begin(), VELKOCARGA_BIN);
  resultado r = lanzar(carpeta.ruta(), args,
                       {"INTVELKO_COM1=sim:traza=" + traza, "INTVELKO_COM2=sim:apagada", "INTVELKO_COM3=sim:apagada",
                        "INTVELKO_COM4=sim:apagada"});
  EXPECT_EQ(r.estado, GetParam().estado);
  if (GetParam().estado == 0) {
    EXPECT_TRUE(r.salida.starts_with(GetParam().texto)) << r.salida;
    EXPECT_EQ(r.errores, "");
  } else {
    EXPECT_EQ(r.salida, "");
    EXPECT_EQ(r.errores, "velkocarga: " + std::string(GetParam().texto) + ". Utilice velkocarga --help para obtener ayuda\n");
  }
  EXPECT_EQ(prueba_s19::leer_todo(traza), marca);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ordenes_carga,
    ::testing::Values(
        linea_de_ordenes{"Ayuda", {"--help"}, 0, "Sintaxis: velkocarga puerto [--no-arrancar] [--segundos N] programa.s19\n\n"},
        linea_de_ordenes{"AyudaCorta", {"-com1", "-h"}, 0, "Sintaxis: velkocarga puerto"},
        // The same authors as intvelko's banner names.
        linea_de_ordenes{"Version", {"--version"}, 0, "velkocarga (intvelko) 1.0\nCopyright (c) 2026 los autores de intvelko\n"},
        linea_de_ordenes{"SinPuerto", {"a.s19"}, 2, "No se ha especificado puerto"},
        linea_de_ordenes{"SinPrograma", {"-com1"}, 2, "No se ha especificado programa"},
        linea_de_ordenes{"PuertoDesconocido", {"-com5", "a.s19"}, 2, "Parámetro desconocido: -com5"},
        linea_de_ordenes{"PuertoRepetido", {"-com1", "-com2", "a.s19"}, 2, "Puerto repetido: -com2"},
        linea_de_ordenes{"OpcionDesconocida", {"-com1", "--rapido", "a.s19"}, 2, "Parámetro desconocido: --rapido"},
        linea_de_ordenes{"DosProgramas", {"-com1", "a.s19", "b.s19"}, 2, "Sobra el parámetro b.s19"},
        linea_de_ordenes{"SegundosSinNumero", {"-com1", "a.s19", "--segundos", "x"}, 2,
                         "--segundos necesita un número de segundos"},
        linea_de_ordenes{"SegundosConIgualSinNumero", {"-com1", "a.s19", "--segundos=x"}, 2,
                         "--segundos necesita un número de segundos"},
        linea_de_ordenes{"SegundosAlFinal", {"-com1", "a.s19", "--segundos"}, 2,
                         "--segundos necesita un número de segundos"}),
    [](const ::testing::TestParamInfo<linea_de_ordenes>& i) { return std::string(i.param.nombre); });

// --segundos takes its number as the next word or after "=".
class segundos_carga : public prueba_carga, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(segundos_carga, MantienenLaPlacaCorriendoEseTiempo) {
  fs::path s19 = carpeta.ruta() / "cuenta.s19";
  ASSERT_TRUE(ensamblar_s19(carpeta.ruta(), contador_ram, 0x0000, s19));
  std::vector<std::string> args = {"-com1", s19.string()};
  args.insert(args.end(), GetParam().begin(), GetParam().end());
  arrancar(args);
  ASSERT_EQ(fin(), 0) << term.pantalla();
  EXPECT_NE(term.pantalla().find("La tarjeta simulada sigue en marcha 1 s (una tecla la detiene antes)\n\r"),
            std::string::npos)
      << term.pantalla();
}

INSTANTIATE_TEST_SUITE_P(Casos, segundos_carga,
                         ::testing::Values(std::vector<std::string>{"--segundos", "1"},
                                           std::vector<std::string>{"--segundos=1"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& i) {
                           return i.param.size() == 1 ? std::string("ConIgual") : std::string("Aparte");
                         });

struct carga_sin_placa {
  const char* nombre;
  const char* programa;
  unsigned origen;
  const char* linea;
};

void PrintTo(const carga_sin_placa& c, std::ostream* os) { *os << c.nombre; }

class placa_apagada : public prueba_carga, public ::testing::WithParamInterface<carga_sin_placa> {};

// A switched-off board: each load fails with its own reason in one line.
TEST_P(placa_apagada, FallaEnUnaLinea) {
  fs::path s19 = carpeta.ruta() / "p.s19";
  ASSERT_TRUE(ensamblar_s19(carpeta.ruta(), GetParam().programa, GetParam().origen, s19));
  arrancar({"-com1", s19.string()}, "apagada");
  ASSERT_EQ(fin(), 1) << term.pantalla();
  EXPECT_TRUE(term.pantalla().ends_with(GetParam().linea)) << term.pantalla();
  EXPECT_EQ(term.pantalla().find("PROGRAMA EN MARCHA"), std::string::npos) << term.pantalla();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, placa_apagada,
    ::testing::Values(carga_sin_placa{"Ram", contador_ram, 0x0000, "Error: No se recibe señal de BREAK\n\r"},
                      carga_sin_placa{"Eeprom", programa_eeprom, 0xB600, "Tarjeta VELKO no detectada en com1\n\r"}),
    [](const ::testing::TestParamInfo<carga_sin_placa>& i) { return std::string(i.param.nombre); });

TEST_F(velkocarga, PlacaSimuladaMalAjustadaEsUnaLinea) {
  fs::path s19 = carpeta.ruta() / "cuenta.s19";
  ASSERT_TRUE(ensamblar_s19(carpeta.ruta(), contador_ram, 0x0000, s19));
  arrancar({"-com1", s19.string()}, "entradas=XY");
  ASSERT_EQ(fin(), 1) << term.pantalla();
  std::string p = term.pantalla();
  ASSERT_TRUE(p.starts_with("Nota: se omite el registro S0")) << p;
  std::string resto = p.substr(p.find("\n\r") + 2);
  EXPECT_EQ(resto.find("\n\r"), resto.size() - 2) << "one line for the fault: " << resto;
  EXPECT_NE(resto.find("entradas"), std::string::npos) << resto;
  EXPECT_FALSE(fs::exists(ruta_traza())) << "the board started";
}

}  // namespace
