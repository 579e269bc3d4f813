#include "tests/carga_prueba.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#ifndef VELKOCARGA_BIN
#error "VELKOCARGA_BIN names the loader under test"
#endif

namespace {

std::string entre_comillas(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

bool ejecutar(const std::string& orden) { return std::system((orden + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

bool construir_s19(const std::filesystem::path& fuente, const std::filesystem::path& guion_ld,
                   const std::filesystem::path& destino) {
  std::filesystem::path objeto = destino, elf = destino, bin = destino;
  objeto.replace_extension(".o");
  elf.replace_extension(".elf");
  bin.replace_extension(".bin");
  return ejecutar("m68hc11-as -o " + entre_comillas(objeto) + " " + entre_comillas(fuente)) &&
         ejecutar("m68hc11-ld -T " + entre_comillas(guion_ld) + " -o " + entre_comillas(elf) + " " +
                  entre_comillas(objeto)) &&
         ejecutar("m68hc11-objcopy -O srec " + entre_comillas(elf) + " " + entre_comillas(destino)) &&
         ejecutar("m68hc11-objcopy -O binary " + entre_comillas(elf) + " " + entre_comillas(bin));
}

bool ensamblar_s19(const std::filesystem::path& carpeta, const std::string& fuente, unsigned origen,
                   const std::filesystem::path& destino) {
  char guion[160];
  std::snprintf(guion, sizeof guion,
                "MEMORY { m (rwx) : ORIGIN = 0x%04X, LENGTH = 0x%X }\n"
                "SECTIONS { .text : { *(.text) } > m }\n",
                origen, 0x10000 - origen);
  std::ofstream(carpeta / "prog.s", std::ios::binary) << fuente;
  std::ofstream(carpeta / "prog.ld", std::ios::binary) << guion;
  return construir_s19(carpeta / "prog.s", carpeta / "prog.ld", destino);
}

std::vector<std::uint8_t> leer_bytes(const std::filesystem::path& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<long> escrito_tras_arranque(const std::vector<evento_traza>& eventos, long arranque, long addr) {
  std::vector<long> v;
  bool arrancado = false;
  for (const evento_traza& e : eventos) {
    if (e.ev == "boot" && e.val == arranque) arrancado = true;
    if (arrancado && e.ev == "write" && e.addr == addr) v.push_back(e.val);
  }
  return v;
}

void prueba_carga::SetUp() { ASSERT_FALSE(carpeta.ruta().empty()) << "no temporary folder"; }

void prueba_carga::arrancar(std::vector<std::string> argumentos, const std::string& opciones) {
  opciones_programa o;
  o.argumentos = std::move(argumentos);
  o.com[0] = "sim:" + (opciones.empty() ? std::string() : opciones + ",") + "traza=" + ruta_traza();
  o.sin_color = true;
  o.programa = VELKOCARGA_BIN;
  ASSERT_TRUE(term.arrancar(o, carpeta.ruta())) << "velkocarga did not start";
}

std::vector<std::string> prueba_carga::lineas_de_error() const {
  std::vector<std::string> v;
  std::string p = term.pantalla();
  std::size_t a = 0;
  while (a < p.size()) {
    std::size_t z = p.find('\n', a);
    std::string linea = p.substr(a, z == std::string::npos ? std::string::npos : z - a);
    if (linea.find("Error") != std::string::npos) v.push_back(linea);
    if (z == std::string::npos) break;
    a = z + 1;
  }
  return v;
}
