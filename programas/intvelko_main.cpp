// intvelko: runs robot programs on the VELKO board.
#include <cstdlib>
#include <string>

#include "driver/arranque.h"
#include "driver/intvelko.h"
#include "driver/sesion.h"
#include "link/serie.h"
#include "pagina/panel.h"
#include "pagina/placa_real.h"
#include "pagina/traza_consola.h"
#include "platform/consola.h"
#include "platform/teclado.h"

namespace {

void cierre_urgente() { cerrar_puerto_serie_urgente(); }

// INTVELKO_PANEL asks for the page with any board; a simulated board that opened
// its own (sim:panel) already serves the session.
pagina_real_abierta abrir_pagina_pedida() {
  std::string error, direccion;
  int puerto = puerto_pedido_pagina(std::getenv("INTVELKO_PANEL"), error);
  if (puerto < 0 || panel_hay_abierto()) {
    if (!error.empty()) consola_printf("%s\n\r", error.c_str());
    return nullptr;
  }
  pagina_real_abierta p = pagina_real_abrir(puerto, direccion, error);
  if (p) consola_printf("Panel de la placa: %s\n\r", direccion.c_str());
  else consola_printf("%s\n\r", error.c_str());
  return p;
}

pagina_real_abierta pagina;

}  // namespace

int main(int argc, char** argv) {
  teclado_iniciar(cierre_urgente);
  panel_servir_placas_simuladas();
  sesion_activar();
  traza_consola_empezar();
  if (!inicializacion(argc, argv)) return 0;
  pagina = abrir_pagina_pedida();
  inicializar_velko();
  if (nomfich[0] == '\0' && !pedir_programa(nomfich)) salir();
  do interpretar(nomfich);
  while (pedir_programa(nomfich));
  salir();
}
