// The robot world on the simulated board: the board's line thread steps it between
// the chip's slices, hands it the motor pins, takes back the input pins that its
// sensors pull low, and traces the robot's and the boxes' poses as they move.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mundo/mundo.h"
#include "sim/tiempo.h"
#include "sim/traza.h"

struct mundo_placa {
  mundo_abierto m;
  traza* tr = nullptr;
  std::shared_ptr<const std::string> fijo;  // the world's fixed part, as the panel shows it
  std::uint32_t rastro = 0;                 // trail clears so far
  // What the trace last showed, and when.
  pose_mundo robot_trazado;
  instante robot_cuando = 0;
  std::vector<bool> sensores_trazados;
  std::vector<pose_mundo> cajas_trazadas;
  std::vector<instante> cajas_cuando;
  std::vector<instante> metas;  // when the robot reached each goal; -1 not yet
};

void mundo_placa_iniciar(mundo_placa& w, const descripcion_mundo& d, traza* tr);

// When the world next needs a step: `siempre` while everything is still.
instante mundo_placa_proximo(const mundo_placa& w);

// The motor pins (port B) as they stand at `t`, the board run up to `t`.
void mundo_placa_motores(mundo_placa& w, std::uint8_t portb, instante t);

// The step due at `t`, then what the trace must show; a goal reached goes into the
// trace and, as one line, to the console.
void mundo_placa_paso(mundo_placa& w, instante t);

// The panel's actions on the world, at `t`.
void mundo_placa_mover(mundo_placa& w, const pose_mundo& p, instante t);
void mundo_placa_reiniciar(mundo_placa& w, instante t);
void mundo_placa_borrar_rastro(mundo_placa& w, instante t);

struct estado_panel;
// The panel's view of the world: its fixed part and where everything is.
void foto_mundo(const mundo_placa& w, estado_panel& e);

// The input pins (port C bits) that the sensors pull low.
std::uint8_t mundo_placa_entradas(const mundo_placa& w);
