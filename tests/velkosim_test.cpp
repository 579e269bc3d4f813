// velkosim as a user runs it: programs assembled with m68hc11-as, the exact trace
// lines, and the refusal of bad arguments and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apoyo/lanzar.h"
#include "apoyo/temporal.h"

namespace {

namespace fs = std::filesystem;

const char* const programa = R"(
        .text
inicio: lds   #0x00FF
        ldaa  #0x7F
        adda  #0x01
        ldx   #0x0002
bucle:  dex
        bne   bucle
        ldy   #0x1234
        xgdy
        psha
        stop
)";

// Worked by hand from the instruction set: LDS 3, LDAA 2, ADDA 2 (H N V), LDX 3,
// DEX 3 and BNE 3 twice, LDY 4, XGDY 4, PSHA 3, STOP 2 (a NOP with S set).
const char* const traza_esperada[] = {
  "PC=C003 A=00 B=00 X=0000 Y=0000 SP=00FF CC=D0 CYC=3",
  "PC=C005 A=7F B=00 X=0000 Y=0000 SP=00FF CC=D0 CYC=5",
  "PC=C007 A=80 B=00 X=0000 Y=0000 SP=00FF CC=FA CYC=7",
  "PC=C00A A=80 B=00 X=0002 Y=0000 SP=00FF CC=F0 CYC=10",
  "PC=C00B A=80 B=00 X=0001 Y=0000 SP=00FF CC=F0 CYC=13",
  "PC=C00A A=80 B=00 X=0001 Y=0000 SP=00FF CC=F0 CYC=16",
  "PC=C00B A=80 B=00 X=0000 Y=0000 SP=00FF CC=F4 CYC=19",
  "PC=C00D A=80 B=00 X=0000 Y=0000 SP=00FF CC=F4 CYC=22",
  "PC=C011 A=80 B=00 X=0000 Y=1234 SP=00FF CC=F0 CYC=26",
  "PC=C013 A=12 B=34 X=0000 Y=8000 SP=00FF CC=F0 CYC=30",
  "PC=C014 A=12 B=34 X=0000 Y=8000 SP=00FE CC=F0 CYC=33",
  "PC=C015 A=12 B=34 X=0000 Y=8000 SP=00FE CC=F0 CYC=35",
};

std::string lineas(int desde, int hasta) {
  std::string s;
  for (int i = desde; i < hasta; ++i) s += std::string(traza_esperada[i]) + "\n";
  return s;
}

class Velkosim : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.empty()) << "no temporary folder"; }

  void escribir(const fs::path& p, const std::string& texto) {
    std::ofstream f(p, std::ios::binary);
    f << texto;
  }
  // Assembles `fuente` for $C000; leaves prog.bin and prog.s19 as m68hc11-objcopy
  // writes them.
  void ensamblar(const std::string& fuente) {
    escribir(dir / "prog.s", fuente);
    escribir(dir / "prog.ld", "SECTIONS { .text 0xC000 : { *(.text) } }\n");
    const std::string d = dir.string();
    resultado r = lanzar(dir, {"m68hc11-as", "-o", d + "/prog.o", d + "/prog.s"});
    ASSERT_EQ(r.estado, 0) << "m68hc11-as (binutils-m68hc1x) is needed: " << r.errores;
    r = lanzar(dir, {"m68hc11-ld", "-T", d + "/prog.ld", "-e", "0xC000", "-o", d + "/prog.elf", d + "/prog.o"});
    ASSERT_EQ(r.estado, 0) << r.errores;
    r = lanzar(dir, {"m68hc11-objcopy", "-O", "binary", "-j", ".text", d + "/prog.elf", d + "/prog.bin"});
    ASSERT_EQ(r.estado, 0) << r.errores;
    r = lanzar(dir, {"m68hc11-objcopy", "-O", "srec", d + "/prog.elf", d + "/prog.s19"});
    ASSERT_EQ(r.estado, 0) << r.errores;
  }
  resultado velkosim(std::vector<std::string> args) {
    args.insert(args.begin(), VELKOSIM_BIN);
    return lanzar(dir, args);
  }
  std::string bin() const { return (dir / "prog.bin").string(); }
  carpeta_temporal carpeta;
  const fs::path dir = carpeta.ruta();
};

TEST_F(Velkosim, TrazaExactaDeUnProgramaEnsamblado) {
  ensamblar(programa);
  resultado r = velkosim({"--bin", bin(), "--at", "0xC000", "--trace"});
  EXPECT_EQ(r.estado, 0) << r.errores;
  EXPECT_EQ(r.salida, lineas(0, 12));
}

// The S-record files of m68hc11-objcopy and srec_cat run as they are, with a note on
// standard error for each record left out; the run starts at the first record.
TEST_F(Velkosim, S19DeLasHerramientasEmpiezaEnElPrimerRegistro) {
  ensamblar(programa);
  const std::string objcopy = (dir / "prog.s19").string(), srec_cat = (dir / "srec_cat.s19").string();
  ASSERT_EQ(lanzar(dir, {"srec_cat", objcopy, "-o", srec_cat}).estado, 0) << "srec_cat (srecord) is needed";
  const std::string s0 = "Nota: se omite el registro S0 de cabecera de ", s5 = "Nota: se omite el registro S5 de cuenta de ";
  const struct {
    std::string fichero, notas;
  } casos[] = {
      {objcopy, s0 + objcopy + "\n"},
      {srec_cat, s0 + srec_cat + "\n" + s5 + srec_cat + "\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.fichero);
    resultado r = velkosim({"--s19", c.fichero, "--trace"});
    EXPECT_EQ(r.estado, 0) << r.errores;
    EXPECT_EQ(r.errores, c.notas);
    EXPECT_EQ(r.salida, lineas(0, 12));
  }
}

TEST_F(Velkosim, DireccionesEnHexadecimalYDecimal) {
  ensamblar(programa);
  for (const char* at : {"0xC000", "0XC000", "$C000", "$c000", "49152"}) {
    SCOPED_TRACE(at);
    resultado r = velkosim({"--bin", bin(), "--at", at, "--trace", "--steps", "2"});
    EXPECT_EQ(r.estado, 0) << r.errores;
    EXPECT_EQ(r.salida, lineas(0, 2));
  }
}

TEST_F(Velkosim, PasosYPcDados) {
  ensamblar(programa);
  resultado r = velkosim({"--bin", bin(), "--at", "0xC000", "--steps", "0", "--trace"});
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.salida, "");
  // From LDAA #$7F, skipping LDS: SP keeps its reset value 0.
  r = velkosim({"--bin", bin(), "--at", "0xC000", "--pc", "$C003", "--steps", "1", "--trace"});
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.salida, "PC=C005 A=7F B=00 X=0000 Y=0000 SP=0000 CC=D0 CYC=2\n");
  // Without --trace nothing is printed.
  r = velkosim({"--bin", bin(), "--at", "0xC000"});
  EXPECT_EQ(r.estado, 0);
  EXPECT_EQ(r.salida, "");
}

TEST_F(Velkosim, CodigoIlegalTerminaConEstado1) {
  ensamblar("        .text\n        nop\n        .byte 0x41\n        nop\n");
  resultado r = velkosim({"--bin", bin(), "--at", "0xC000", "--trace"});
  EXPECT_EQ(r.estado, 1);
  EXPECT_NE(r.errores.find("C001"), std::string::npos) << r.errores;
  // NOP, then the trap: nine bytes stacked below SP 0, vector at $FFF8.
  EXPECT_EQ(r.salida,
            "PC=C001 A=00 B=00 X=0000 Y=0000 SP=0000 CC=D0 CYC=2\n"
            "PC=D000 A=00 B=00 X=0000 Y=0000 SP=FFF7 CC=D0 CYC=16\n");
}

// The GNU conventions: the help and the version on standard output with status 0,
// and an option's value after "=" as well as in the next word.
TEST_F(Velkosim, AyudaVersionYValoresTrasIgual) {
  for (const char* ayuda : {"--help", "-h"}) {
    SCOPED_TRACE(ayuda);
    resultado r = velkosim({ayuda});
    EXPECT_EQ(r.estado, 0);
    EXPECT_TRUE(r.salida.starts_with("uso: velkosim (--s19 FICHERO | --bin FICHERO --at DIR)")) << r.salida;
    EXPECT_EQ(r.errores, "");
  }
  resultado r = velkosim({"--version"});
  EXPECT_EQ(r.estado, 0);
  EXPECT_TRUE(r.salida.starts_with("velkosim (intvelko) 1.0\nCopyright (c) 2026 los autores de intvelko\n")) << r.salida;
  EXPECT_EQ(r.errores, "");
  ensamblar(programa);
  r = velkosim({"--bin=" + bin(), "--at=0xC000", "--steps=2", "--trace"});
  EXPECT_EQ(r.estado, 0) << r.errores;
  EXPECT_EQ(r.salida, lineas(0, 2));
}

TEST_F(Velkosim, ArgumentosYFicherosMalos) {
  ensamblar(programa);
  escribir(dir / "vacio.bin", "");
  escribir(dir / "malo.s19", "S0030000FC\nS9030000FC\n");
  // A FIFO nobody writes to: refused, not waited on.
  const std::string tuberia = (dir / "tuberia.s19").string();
  ASSERT_EQ(mkfifo(tuberia.c_str(), 0600), 0);
  const std::string b = bin();
  const std::vector<std::vector<std::string>> casos = {
    {},
    {"--bin", b},
    {"--bin", b, "--at"},
    {"--bin", b, "--at", "0x10000"},
    {"--bin", b, "--at", "65536"},
    {"--bin", b, "--at", "xyz"},
    {"--bin", b, "--at", "12z"},
    {"--bin", b, "--at", "-1"},
    {"--bin", b, "--at", "0x"},
    {"--bin", b, "--at", "$"},
    {"--bin", b, "--at", ""},
    {"--bin", b, "--at", "0", "--pc", "0x1FFFF"},
    {"--bin", b, "--at", "0", "--steps", "-1"},
    {"--bin", b, "--at", "0", "--steps", "dos"},
    {"--bin", b, "--at", "0", "--rapido"},
    {"--bin", b, "--at", "0", "-x"},
    {"--bin", b, "--at", "0", "--trace=1"},
    {"--bin", b, "--at", "0", "sobra"},
    {"--bin", b, "--at=", "0"},
    {"--bin", b, "--at", "0", "--steps="},
    {"--bin", b, "--at", "0", "--s19", (dir / "prog.s19").string()},
    {"--s19", (dir / "prog.s19").string(), "--at", "0"},
    {"--bin", (dir / "no_existe.bin").string(), "--at", "0"},
    {"--bin", (dir / "vacio.bin").string(), "--at", "0"},
    {"--bin", b, "--at", "0xFFF0"},
    {"--s19", (dir / "malo.s19").string()},
    {"--s19", (dir / "no_existe").string()},
    {"--bin", dir.string(), "--at", "0"},
    {"--bin", tuberia, "--at", "0"},
    {"--s19", tuberia},
  };
  for (const auto& args : casos) {
    std::string nombre;
    for (const auto& a : args) nombre += a + " ";
    SCOPED_TRACE(nombre);
    resultado r = velkosim(args);
    EXPECT_EQ(r.estado, 2);
    EXPECT_EQ(r.salida, "") << "messages go to standard error";
    EXPECT_NE(r.errores.find("velkosim"), std::string::npos) << r.errores;
  }
}

}  // namespace
