// velkosim: runs a 68HC11 program on the bare core over a flat 64 KiB memory,
// printing the registers after each instruction on request. A tool for checking
// the core against hand-assembled programs; no board, no SCI, no interrupts.
#include <getopt.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/version.h"
#include "platform/consola.h"
#include "platform/fichero_regular.h"
#include "s19/s19.h"
#include "s19/s19_herramientas.h"
#include "sim/cpu.h"

namespace {

constexpr int salida_uso = 2;
constexpr int salida_ilegal = 1;

struct opciones {
  const char* s19 = nullptr;
  const char* bin = nullptr;
  long at = -1;
  long pc = -1;
  long long pasos = -1;  // -1: until STOP, WAI or an illegal opcode
  bool traza = false;
};

struct memoria {
  std::uint8_t m[65536] = {};
};

std::uint8_t leer(void* ctx, std::uint16_t dir) { return static_cast<memoria*>(ctx)->m[dir]; }
void escribir(void* ctx, std::uint16_t dir, std::uint8_t v) { static_cast<memoria*>(ctx)->m[dir] = v; }

const char* const uso_texto =
    "uso: velkosim (--s19 FICHERO | --bin FICHERO --at DIR) [--pc DIR] [--steps N] [--trace]\n"
    "  DIR y N en decimal, o en hexadecimal con 0x o $ delante.\n"
    "  Sin --steps, la ejecución acaba tras STOP, WAI o un código ilegal (estado 1).\n"
    "  -h, --help: esta ayuda; --version: la versión.\n";

// The message in one piece: a console shows its accented letters whole.
int fallo(const char* formato, const char* dato) {
  char texto[512];
  std::snprintf(texto, sizeof texto, formato, dato);
  error_printf("velkosim: %s\n", texto);
  return salida_uso;
}

// Decimal, or hexadecimal after 0x or $; the whole text must be the number.
bool numero(const char* texto, long long maximo, long long* valor) {
  int base = 10;
  const char* p = texto;
  if (p[0] == '$') {
    base = 16;
    ++p;
  } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  if (*p == '\0' || *p == '-' || *p == '+' || *p == ' ') return false;
  errno = 0;
  char* fin = nullptr;
  const long long v = std::strtoll(p, &fin, base);
  if (errno != 0 || *fin != '\0' || v < 0 || v > maximo) return false;
  *valor = v;
  return true;
}

enum : int { op_s19 = 256, op_bin, op_at, op_pc, op_steps, op_trace, op_version };

const option largas[] = {
    {"s19", required_argument, nullptr, op_s19},     {"bin", required_argument, nullptr, op_bin},
    {"at", required_argument, nullptr, op_at},       {"pc", required_argument, nullptr, op_pc},
    {"steps", required_argument, nullptr, op_steps}, {"trace", no_argument, nullptr, op_trace},
    {"help", no_argument, nullptr, 'h'},             {"version", no_argument, nullptr, op_version},
    {nullptr, 0, nullptr, 0},
};

// A bad command line: its reason and the usage, on standard error.
int mal_uso(const char* formato, const char* dato) {
  fallo(formato, dato);
  error_printf("%s", uso_texto);
  return salida_uso;
}

// 0 to go on; otherwise the exit status (-1 for a help or version answered: status 0).
int analizar(int argc, char** argv, opciones* o) {
  opterr = 0;  // the messages are ours, in Spanish
  for (int c; (c = getopt_long(argc, argv, ":h", largas, nullptr)) != -1;) {
    long long n = 0;
    switch (c) {
      case op_s19: o->s19 = optarg; break;
      case op_bin: o->bin = optarg; break;
      case op_trace: o->traza = true; break;
      case op_steps:
        if (!numero(optarg, 1LL << 62, &n)) return fallo("número de pasos no válido: %s", optarg);
        o->pasos = n;
        break;
      case op_at:
      case op_pc:
        if (!numero(optarg, 0xFFFF, &n)) return fallo("dirección no válida (0 a $FFFF): %s", optarg);
        (c == op_at ? o->at : o->pc) = static_cast<long>(n);
        break;
      case 'h': salida_printf("%s", uso_texto); return -1;
      case op_version: imprimir_version("velkosim"); return -1;
      case ':': return fallo("falta el valor de %s", argv[optind - 1]);
      default: {
        // An unknown short option is optopt within its word; a long one (or one given a
        // value it does not take) is the whole word.
        const char corta[] = {'-', static_cast<char>(optopt), '\0'};
        return mal_uso("argumento desconocido: %s", optopt > 0 && optopt < 256 ? corta : argv[optind - 1]);
      }
    }
  }
  if (optind < argc) return mal_uso("argumento desconocido: %s", argv[optind]);
  if ((o->s19 != nullptr) == (o->bin != nullptr))
    return mal_uso("%s", "hace falta --s19 FICHERO o --bin FICHERO, uno de los dos");
  if (o->bin && o->at < 0) return fallo("%s", "--bin necesita --at DIR");
  if (o->s19 && o->at >= 0) return fallo("%s", "--at solo vale con --bin");
  return 0;
}

int cargar_bin(const opciones& o, memoria* mem, long* inicio) {
  std::string datos, motivo;
  switch (leer_fichero_regular(o.bin, sizeof mem->m, datos, motivo)) {
    case lectura_fichero::leido:
    case lectura_fichero::demasiado_grande:  // told below: it does not fit
      break;
    case lectura_fichero::no_abre:
      error_printf("velkosim: no se puede abrir %s: %s\n", o.bin, motivo.c_str());
      return salida_uso;
    case lectura_fichero::no_lee:
      error_printf("velkosim: error al leer %s: %s\n", o.bin, motivo.c_str());
      return salida_uso;
  }
  if (datos.empty()) return fallo("el fichero %s está vacío", o.bin);
  if (static_cast<std::size_t>(o.at) + datos.size() > sizeof mem->m)
    return fallo("el programa de %s no cabe en la memoria desde --at", o.bin);
  std::memcpy(mem->m + o.at, datos.data(), datos.size());
  *inicio = o.at;
  return 0;
}

// Every record goes into memory; the run starts by default at the first record's address.
// The notes on what was left out of the file go to standard error, beside the messages.
int cargar_s19(const opciones& o, memoria* mem, long* inicio) {
  sfichs19 img{};
  std::string nombre, error;
  std::vector<std::string> notas;
  const bool leido = leer_s19_de_herramienta(o.s19, &img, nombre, notas, error);
  for (const std::string& nota : notas) error_printf("%s\n", nota.c_str());
  if (!leido) return fallo("%s", error.c_str());
  const std::uint16_t n = getnregs19(img);
  for (std::uint16_t r = 1; r <= n; ++r) {
    std::uint16_t dir = 0;
    byte cod[37];
    byte tam = 0;
    leerdir_s19(img, r, &dir);
    leercod_s19(img, r, cod, &tam);
    if (r == 1) *inicio = dir;
    // A record may run past $FFFF; the address wraps as the chip's would.
    for (byte i = 0; i < tam; ++i) mem->m[static_cast<std::uint16_t>(dir + i)] = static_cast<std::uint8_t>(cod[i]);
  }
  cerrar_s19(img);
  return 0;
}

void trazar(const cpu6811& c) {
  std::printf("PC=%04X A=%02X B=%02X X=%04X Y=%04X SP=%04X CC=%02X CYC=%" PRIu64 "\n", c.pc, c.a,
              c.b, c.x, c.y, c.sp, c.ccr, c.ciclos);
}

}  // namespace

int main(int argc, char** argv) {
  opciones o;
  if (int r = analizar(argc, argv, &o)) return r < 0 ? 0 : r;
  auto mem = std::make_unique<memoria>();
  long inicio = 0;
  if (int r = o.bin ? cargar_bin(o, mem.get(), &inicio) : cargar_s19(o, mem.get(), &inicio)) return r;

  cpu6811 c;
  c.bus = {mem.get(), leer, escribir};
  cpu_reset(c, static_cast<std::uint16_t>(o.pc >= 0 ? o.pc : inicio));
  for (long long i = 0; o.pasos < 0 || i < o.pasos; ++i) {
    const std::uint16_t pc = c.pc;
    // STOP ends the run even when S makes it a NOP, as it does after reset.
    const bool stop = mem->m[pc] == 0xCF;
    cpu_paso(c);
    if (o.traza) trazar(c);
    if (c.ilegales > 0) {
      error_printf("velkosim: código ilegal en $%04X\n", pc);
      return salida_ilegal;
    }
    if (o.pasos < 0 && (stop || c.estado != estado_cpu::ejecutando)) break;
  }
  return 0;
}
