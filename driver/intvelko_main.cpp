// intvelko: runs robot programs on the VELKO board.
#include "driver/arranque.h"
#include "driver/intvelko.h"
#include "link/serie.h"
#include "pagina/panel.h"
#include "platform/teclado.h"

namespace {

void cierre_urgente() { cerrar_puerto_serie_urgente(); }

}  // namespace

int main(int argc, char** argv) {
  panel_servir_placas_simuladas();
  teclado_iniciar(cierre_urgente);
  if (!inicializacion(argc, argv)) return 0;
  inicializar_velko();
  if (nomfich[0] == '\0' && !pedir_programa(nomfich)) salir();
  do interpretar(nomfich);
  while (pedir_programa(nomfich));
  salir();
}
