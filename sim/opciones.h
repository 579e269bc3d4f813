// The simulated board's options (what follows "sim:" in a port setting) and its
// scenario file: timed events that change the inputs or drive a port A input pin,
// reset or power the board, or make it send a stray byte.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "mundo/mundo.h"

enum class tipo_suceso : std::uint8_t {
  entradas, entrada, reset, apagar, encender, ruido, porta,
  robot_mover, mundo_reiniciar, rastro_borrar,  // the robot world's
  congelar, seguir, paso, velocidad,             // the board's clock: freeze, go on, a step while frozen, the pace
};

struct suceso {
  std::int64_t ms = 0;  // from the opening of the line
  tipo_suceso tipo = tipo_suceso::reset;
  std::uint8_t valor = 0;  // entradas: the pin levels; entrada: the input 1 to 8; ruido: the byte;
                           // porta: the port A input pin 0 to 2, or 7
  bool pulsada = false;    // entrada: on, the pin pulled low
  bool alto = false;       // porta: the level the pin is driven to
  double x = 0, y = 0, rumbo = 0;  // robot_mover: where the robot is put down (cm, degrees)
  double ritmo = 1;                // velocidad: the pace (velocidad_sin_limite for max)
};

inline constexpr double velocidad_minima = 0.05;
inline constexpr double velocidad_maxima = 100;
inline constexpr double velocidad_sin_limite = std::numeric_limits<double>::infinity();
inline constexpr std::int64_t segundos_maximos = 86400;

// A pace as the options spell it: F from 0.05 to 100, or max. False for anything else.
bool leer_velocidad(const std::string& texto, double& v);

struct opciones_sim {
  bool apagada = false;
  bool cargada = false;
  std::uint8_t entradas = 0xFF;
  std::uint8_t config = 0x0D;  // the chip's CONFIG cell: EEPROM on, NOCOP set (no COP)
  std::string guion;  // path, empty for none
  std::string traza;  // path, empty for none
  std::string vcd;    // path of the waveform, empty for none
  std::string mundo;  // path of the robot's world, empty for none
  std::shared_ptr<const descripcion_mundo> descripcion;  // the world as read, with mundo=
  bool panel = false;
  int puerto_panel = 0;  // 0: a free port chosen by the system
  // Board seconds per wall second; infinity (velocidad=max): as fast as the machine goes.
  double velocidad = 1;
  std::int64_t segundos = 0;  // the board's time allotted to the session; 0: no end
  std::vector<suceso> sucesos;  // in time order
};

// Options separated by commas: apagada, cargada, entradas=HH, config=HH, guion=PATH, traza=PATH,
// vcd=PATH, mundo=PATH, panel or panel=PORT, velocidad=F (0.05 to 100, or max),
// segundos=N (1 to 86400).
// An empty text gives the defaults. On a fault returns false and says which in `error`.
bool analizar_opciones(const std::string& texto, opciones_sim& o, std::string& error);

// Scenario lines "<ms> <event>"; blank lines and lines starting with '#' are skipped.
// `nombre` names the scenario in messages. The events come out in time order.
bool analizar_guion(const std::string& texto, const std::string& nombre, std::vector<suceso>& sucesos,
                    std::string& error);

// analizar_opciones, then reads and parses the scenario file and the world file if they are named.
bool leer_opciones_sim(const std::string& texto, opciones_sim& o, std::string& error);
