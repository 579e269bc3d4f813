// intvelko: runs robot programs on the VELKO board.
#include "driver/arranque.h"
#include "driver/intvelko.h"
#include "link/serie.h"
#include "platform/teclado.h"

namespace {

void cierre_urgente() { cerrar_puerto_serie_urgente(); }

}  // namespace

int main(int argc, char** argv) {
  teclado_iniciar(cierre_urgente);
  if (!inicializacion(argc, argv)) return 0;
  inicializar_velko();
  if (nomfich[0] == '\0' && !pedir_programa(nomfich)) salir();
  do interpretar(nomfich);
  while (pedir_programa(nomfich));
  salir();
}
