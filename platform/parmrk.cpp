#include "platform/parmrk.h"

void decodificar_parmrk(decodificador_parmrk& d, const std::uint8_t* datos, std::size_t n,
                        receptor_linea& receptor) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t c = datos[i];
    switch (d.estado) {
      case decodificador_parmrk::e_normal:
        if (c == 0xFF)
          d.estado = decodificador_parmrk::e_ff;
        else
          receptor.recibido(c);
        break;
      case decodificador_parmrk::e_ff:
        if (c == 0x00) {
          d.estado = decodificador_parmrk::e_ff_00;
        } else {
          // `\377 \377` is an escaped 0xFF; anything else after a lone 0xFF cannot
          // come from the driver, so both bytes are kept as data rather than lost.
          receptor.recibido(0xFF);
          if (c != 0xFF) receptor.recibido(c);
          d.estado = decodificador_parmrk::e_normal;
        }
        break;
      case decodificador_parmrk::e_ff_00:
        if (c == 0x00)
          receptor.recibido_break();
        else
          receptor.recibido(c);
        d.estado = decodificador_parmrk::e_normal;
        break;
    }
  }
}
