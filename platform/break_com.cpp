#include "platform/break_com.h"

void entregar_lectura_com(const std::uint8_t* datos, std::size_t n, bool hubo_break, receptor_linea& receptor) {
  if (hubo_break && n > 0 && datos[n - 1] == 0) --n;
  for (std::size_t i = 0; i < n; ++i) receptor.recibido(datos[i]);
  if (hubo_break) receptor.recibido_break();
}
