// Who serves the simulated board's page. The board only publishes its state on a
// tablon and takes the page's actions; the web server lives above it and is made
// known here by the program that carries it, before any board opens.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sim/opciones.h"
#include "sim/panel_estado.h"

// The open page, closed when it goes: it cuts every connection and never waits for a client.
struct panel_servido {
  virtual ~panel_servido() = default;
};

// Takes an action of the page as a scenario event (entrada, reset, apagar, encender,
// and with a world robot_mover, mundo_reiniciar, rastro_borrar).
using receptor_acciones = std::function<void(const suceso&)>;

// Takes the world file at `ruta` as the board's world, at once, as a reset of the
// world puts the robot back; false with the world reader's one-line refusal.
using cambio_mundo = std::function<bool(const std::string& ruta, std::string& error)>;

// Serves `tablon` on 127.0.0.1:`puerto` (0: a free one); null with the reason in
// `error`, else the page's full address in `direccion`. The tablon outlives the page.
using abridor_panel = std::unique_ptr<panel_servido> (*)(int puerto, tablon_panel& tablon, receptor_acciones acciones,
                                                         cambio_mundo mundo, std::string& direccion,
                                                         std::string& error);

void fijar_abridor_panel(abridor_panel a);
abridor_panel abridor_panel_vigente();
