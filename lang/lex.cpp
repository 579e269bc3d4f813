#include "lang/lex.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "lang/lex_errores.h"

namespace {

constexpr int largo_instruccion = 10;
constexpr char instruccion[][largo_instruccion] = {"REPITE", "SI", "ESPERA", "ENTRADA", "SALIDA", "MOTOR", "NOTA"};
// The token of each keyword, by word: the table's order is not the kinds' order.
constexpr std::array token_instruccion = {t_repite, t_if, t_espera, t_entrada, t_salida, t_motor, t_nota};
static_assert(std::size(instruccion) == token_instruccion.size(), "one token per keyword");

constexpr const char* id_on = "ON";
constexpr const char* id_off = "OFF";
constexpr const char* id_derecha = "DERECHA";
constexpr const char* id_izquierda = "IZQUIERDA";

constexpr int max_digitos = 3;
constexpr int max_identificador = 50;

char carsig = ' ';
std::int16_t nlexerror = 0;

// Consumes the look-ahead into *car and reads the next byte in its place. It runs
// once per byte of the program, so it is inlined into every loop that calls it.
[[gnu::always_inline]] inline int leer_caracter(char* car, fichero_texto* fd) {
  char anterior = carsig;
  char leido;
  int n = ft_leer(fd, &leido, 1);
  if (n < 0) {
    carsig = 0;
    *car = 0;
    nlexerror = e_lectura_fichero;
    return 0;
  }
  carsig = n == 0 ? '\0' : static_cast<char>(upper(static_cast<unsigned char>(leido)));
  *car = anterior;
  return 1;
}

int es_numero(char c) { return c >= '0' && c <= '9'; }
int es_letra(char c) { return c >= 'A' && c <= 'Z'; }

// At most three significant digits; leading zeros are dropped and a longer run
// goes on as the next number.
int leer_numero(std::uint16_t* num, fichero_texto* fd) {
  char c;
  while (carsig == '0')
    if (!leer_caracter(&c, fd)) return 0;
  std::uint16_t valor = 0;
  for (int n = 0; n < max_digitos && es_numero(carsig); ++n) {
    if (!leer_caracter(&c, fd)) return 0;
    valor = static_cast<std::uint16_t>(valor * 10 + (c - '0'));
  }
  *num = valor;
  return 1;
}

int leer_identificador(char* cad, fichero_texto* fd) {
  int n = 0;
  while (n < max_identificador && (es_letra(carsig) || es_numero(carsig))) {
    if (!leer_caracter(&cad[n], fd)) {
      cad[n] = '\0';
      return 0;
    }
    ++n;
  }
  cad[n] = '\0';
  return 1;
}

// The first letter is compared before the whole word: most words of a program
// (those of its comments above all) then cost one comparison per entry.
bool misma_palabra(const char* a, const char* b) { return a[0] == b[0] && std::strcmp(a, b) == 0; }

int es_instruccion(const char* identif, tipo_token* t) {
  for (std::size_t i = 0; i < token_instruccion.size(); ++i)
    if (misma_palabra(identif, instruccion[i])) {
      t->tipo = token_instruccion[i];
      return 1;
    }
  return 0;
}

int es_idpred(const char* identif, tipo_token* t) {
  if (misma_palabra(identif, id_on)) t->tipo = t_on;
  else if (misma_palabra(identif, id_off)) t->tipo = t_off;
  else if (misma_palabra(identif, id_derecha)) t->tipo = t_derecha;
  else if (misma_palabra(identif, id_izquierda)) t->tipo = t_izquierda;
  else return 0;
  return 1;
}

ttoken token_caracter(char c) {
  switch (c) {
    case '\0': return t_fin_fichero;
    case '\n': return t_fin_linea;
    case '(': return t_abre_par;
    case ')': return t_cierra_par;
    case ',': return t_coma;
    case ';': return t_puntycoma;
    case '{': return t_abre_block;
    case '}': return t_cierra_block;
    default: return t_unknow;
  }
}

}  // namespace

int upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

void reset_lex() {
  carsig = ' ';
  nlexerror = 0;
}

int leer_token(tipo_token* t, fichero_texto* fd) {
  nlexerror = 0;
  char c;
  while (carsig == ' ')
    if (!leer_caracter(&c, fd)) return 0;
  if (es_numero(carsig)) {
    if (!leer_numero(&t->valor, fd)) return 0;
    t->tipo = t_numero;
  } else if (es_letra(carsig)) {
    char palabra[max_identificador + 1];
    if (!leer_identificador(palabra, fd)) return 0;
    if (!es_instruccion(palabra, t) && !es_idpred(palabra, t)) t->tipo = t_unknow;
  } else {
    t->tipo = token_caracter(carsig);
    // A failed read after any character but the end fails the request too: taken
    // for the end of the file, it would let the statements before it run.
    if (!leer_caracter(&c, fd) && t->tipo != t_fin_fichero) return 0;
  }
  return 1;
}

const char* getlex_error() { return mensaje_lex(nlexerror); }

std::int16_t get_num_lex_error() { return nlexerror; }

void print_token(const tipo_token* t) {
  switch (t->tipo) {
    case t_repite: std::printf("REPITE "); break;
    case t_if: std::printf("IF "); break;
    case t_espera: std::printf("ESPERA "); break;
    case t_salida: std::printf("SALIDA "); break;
    case t_motor: std::printf("MOTOR "); break;
    case t_entrada: std::printf("ENTRADA "); break;
    case t_nota: std::printf("NOTA "); break;
    case t_abre_block: std::printf("{ "); break;
    case t_cierra_block: std::printf("} "); break;
    case t_abre_par: std::printf("( "); break;
    case t_cierra_par: std::printf(") "); break;
    case t_puntycoma: std::printf("; "); break;
    case t_fin_linea: std::printf("LF\n"); break;
    case t_fin_fichero: std::printf("FIN\n"); break;
    case t_coma: std::printf(", "); break;
    case t_numero: std::printf("%u ", static_cast<unsigned>(t->valor)); break;
    case t_on: std::printf("ON "); break;
    case t_off: std::printf("OFF "); break;
    case t_derecha: std::printf("DERECHA "); break;
    case t_izquierda: std::printf("IZQUIERDA "); break;
    case t_unknow: std::printf("UNKNOW "); break;
  }
}
