// velkocarga: loads a 68HC11 program from an S19 file into the VELKO board.
#include "driver/velkocarga.h"
#include "link/serie.h"
#include "pagina/panel.h"
#include "platform/teclado.h"

namespace {

void cierre_urgente() { cerrar_puerto_serie_urgente(); }

}  // namespace

int main(int argc, char** argv) {
  panel_servir_placas_simuladas();
  teclado_iniciar(cierre_urgente);
  return velkocarga(argc, argv);
}
