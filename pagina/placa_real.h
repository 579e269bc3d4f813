// intvelko's page beside a real board, which has no pins to look at: the board view
// shows the outputs and motors as the program last wrote them and the inputs as it
// last read them, and says so (`placa_real`).
#pragma once

#include <memory>
#include <string>

struct pagina_placa_real;

struct cierre_pagina_placa_real {
  void operator()(pagina_placa_real* p) const;
};
using pagina_real_abierta = std::unique_ptr<pagina_placa_real, cierre_pagina_placa_real>;

// On 127.0.0.1:`puerto` (0: a free one); null with the reason in `error`.
pagina_real_abierta pagina_real_abrir(int puerto, std::string& direccion, std::string& error);

// INTVELKO_PANEL: unset or empty, no page (-1); "1", a free port (0); a port number, that one.
// Anything else is refused with the reason.
int puerto_pedido_pagina(const char* valor, std::string& error);
