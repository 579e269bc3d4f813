#include "driver/barra.h"

#include "platform/consola.h"

namespace {

constexpr unsigned celdas_barra = 16;
constexpr const char* sombra = "\u2591";
constexpr const char* bloque = "\u2588";

unsigned total_barra = 0;
unsigned hechos = 0;
unsigned dibujadas = 0;

}  // namespace

void barra_vacia() {
  color(14);
  consola_printf("0%%     50%%   100%%\n\r");
  for (unsigned k = 0; k < celdas_barra; ++k) consola_printf("%s", sombra);
  for (unsigned k = 0; k < celdas_barra; ++k) consola_printf("\b");
}

void barra_bloque() {
  color(6);
  consola_printf("%s", bloque);
}

void barra_empezar(unsigned total) {
  total_barra = total;
  hechos = 0;
  dibujadas = 0;
  barra_vacia();
}

void barra_byte() {
  if (hechos < total_barra) ++hechos;
  unsigned deben = total_barra ? hechos * celdas_barra / total_barra : 0;
  for (; dibujadas < deben; ++dibujadas) barra_bloque();
}
