#include "s19/s19.h"

#include <cstring>
#include <new>

#include "s19/ascbin.h"
#include "s19/s19_errores.h"

namespace {

std::int16_t nerror = 0;

constexpr int max_datos = 37;

int fallo(codigo_s19 codigo) {
  nerror = codigo;
  return 0;
}

// One request of exactly `n` bytes; a short delivery means the file ended inside
// a field, which is no S19 text.
int pedir(fichero_texto* f, char* cad, int n) {
  int r = ft_leer(f, cad, n);
  if (r < 0) return fallo(e_leer_fichero);
  cad[r] = '\0';
  if (r < n) return fallo(e_formato_s19);
  return 1;
}

// A record ends with CR LF or a bare LF; text mode drops the carriage return. One
// byte: a line feed ends the record; any other byte takes one more with it, both
// ignored, as a two-byte line end would be.
int leerfin_linea(fichero_texto* f) {
  char c[2];
  int r = ft_leer(f, c, 1);
  if (r < 0) return fallo(e_leer_fichero);
  if (r == 1 && c[0] == '\n') return 1;
  if (ft_leer(f, c + 1, 1) < 0) return fallo(e_leer_fichero);
  return 1;
}

}  // namespace

void reset_s19() { nerror = 0; }

int extensions19(char* fich, std::size_t capacidad) {
  std::size_t i = 0;
  while (fich[i] != '\0' && fich[i] != '.') ++i;
  if (fich[i] == '.') return 1;
  if (i + 5 > capacidad) return 0;
  std::memcpy(fich + i, ".S19", 5);
  return 1;
}

int getchar2(fichero_texto* f, char* cad) { return pedir(f, cad, 2); }

int getchar4(fichero_texto* f, char* cad) { return pedir(f, cad, 4); }

int getbyte(fichero_texto* f, byte* b) {
  char cad[3];
  if (!getchar2(f, cad)) return 0;
  if (!char2tobyte(cad, b)) return fallo(e_formato_s19);
  return 1;
}

int getint(fichero_texto* f, std::uint16_t* n) {
  char cad[5];
  if (!getchar4(f, cad)) return 0;
  if (!char4toint(cad, n)) return fallo(e_formato_s19);
  return 1;
}

int leertipo_reg(fichero_texto* f, int* tipo) {
  char cad[3];
  // A byte at a time, so that a carriage return anywhere is made up for; a blank
  // line before a record is no part of it.
  do
    if (!pedir(f, cad, 1)) return 0;
  while (cad[0] == '\n');
  if (!pedir(f, cad + 1, 1)) return 0;
  if (cad[0] != 'S') return fallo(e_formato_s19);
  if (cad[1] == '1') {
    *tipo = 1;
  } else if (cad[1] == '9') {
    *tipo = 9;
  } else {
    return fallo(e_formato_s19);
  }
  return 1;
}

void liberar_s19(sfichs19* ss19) {
  registros1* r = ss19->cabeza;
  while (r != nullptr) {
    registros1* sig = r->sig;
    delete r;
    r = sig;
  }
  ss19->cabeza = nullptr;
  ss19->nreg = 0;
  ss19->nbytes = 0;
}

namespace {

// One S1 record after its type: count, address, data, checksum, line end.
int leer_registro(fichero_texto* f, int modo, std::uint16_t* fin_anterior, registros1* r) {
  byte cuenta;
  if (!getbyte(f, &cuenta)) return 0;
  // Room for the address and the checksum, and at most 37 data bytes.
  if (cuenta < 3 || cuenta > max_datos + 3) return fallo(e_formato_s19);
  std::uint16_t n = static_cast<std::uint16_t>(cuenta - 3);
  std::uint16_t dir;
  if (!getint(f, &dir)) return 0;
  if (*fin_anterior > dir) return fallo(e_org_solapado);
  *fin_anterior = static_cast<std::uint16_t>(dir + n);
  unsigned suma = (cuenta + (dir & 0xFF) + (dir >> 8)) & 0xFF;
  for (std::uint16_t i = 0; i < n; ++i) {
    if (!getbyte(f, &r->codigo[i])) return 0;
    suma = (suma + r->codigo[i]) & 0xFF;
  }
  byte checksum;
  if (!getbyte(f, &checksum)) return 0;
  if (modo == 1 && checksum != 255 - suma) return fallo(e_checksum);
  if (!leerfin_linea(f)) return 0;
  r->tam = n;
  r->dir = dir;
  r->sig = nullptr;
  return 1;
}

int leer_fichero(fichero_texto* f, sfichs19* ss19, int modo) {
  std::uint16_t fin_anterior = 0;
  registros1** ultimo = &ss19->cabeza;
  int tipo;
  if (!leertipo_reg(f, &tipo)) return 0;
  while (tipo == 1) {
    registros1 leido{};
    if (!leer_registro(f, modo, &fin_anterior, &leido)) return 0;
    // The image counts records and bytes in 16 bits; a file that would overflow
    // them does not fit in an image any more than one that exhausts the heap.
    if (ss19->nreg == 0xFFFF || ss19->nbytes + leido.tam > 0xFFFF) return fallo(e_memoria_registro);
    auto* r = new (std::nothrow) registros1(leido);
    if (r == nullptr) return fallo(e_memoria_registro);
    ++ss19->nreg;
    ss19->nbytes = static_cast<std::uint16_t>(ss19->nbytes + r->tam);
    *ultimo = r;
    ultimo = &r->sig;
    if (!leertipo_reg(f, &tipo)) return 0;
  }
  return 1;
}

}  // namespace

int abrir_s19(char* fich, sfichs19* ss19, int modo) {
  ss19->nbytes = 0;
  ss19->nreg = 0;
  ss19->cabeza = nullptr;
  nerror = 0;
  // The caller's buffer holds the name and 4 more characters.
  extensions19(fich, std::strlen(fich) + 5);
  fichero_texto_ptr f(ft_abrir(fich));
  if (!f) return fallo(e_abrir_fichero);
  if (!leer_fichero(f.get(), ss19, modo)) {
    liberar_s19(ss19);
    return 0;
  }
  return 1;
}

void cerrar_s19(sfichs19 ss19) { liberar_s19(&ss19); }

namespace {

const registros1* buscar(sfichs19 ss19, std::uint16_t nreg) {
  if (nreg < 1) return nullptr;
  const registros1* r = ss19.cabeza;
  for (std::uint16_t i = 1; r != nullptr && i < nreg; ++i) r = r->sig;
  return r;
}

}  // namespace

int leerdir_s19(sfichs19 ss19, std::uint16_t nreg, std::uint16_t* dir) {
  const registros1* r = buscar(ss19, nreg);
  if (r == nullptr) return 0;
  *dir = r->dir;
  return 1;
}

int leercod_s19(sfichs19 ss19, std::uint16_t nreg, byte* cod, byte* tam) {
  const registros1* r = buscar(ss19, nreg);
  if (r == nullptr) return 0;
  *tam = r->tam;
  std::memcpy(cod, r->codigo, r->tam * sizeof(byte));
  return 1;
}

std::uint16_t getnbytes19(sfichs19 ss19) { return ss19.nbytes; }

std::uint16_t getnregs19(sfichs19 ss19) { return ss19.nreg; }

const char* geterrors19() { return mensaje_s19(nerror); }
