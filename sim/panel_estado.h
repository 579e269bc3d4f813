// What the board panel shows, as one small record: power, the chip's phase, the
// levels of the port pins read as outputs, motors and inputs, the count of frames
// each way, and the panel's own input latches. The board thread takes it from the
// board and publishes it on a board of its own (a `tablon_panel`) that the panel's
// server reads without ever making the board wait.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mundo/mundo.h"

struct placa;

// What the chip does: held in reset, in its bootstrap firmware (waiting, or taking a
// download), running the server program from RAM, or running another program (one
// of the user's own, from RAM or EEPROM).
enum class fase_panel : std::uint8_t { apagada, reset, firmware, carga, servidor, programa };

struct estado_panel {
  fase_panel fase = fase_panel::apagada;
  int cargados = 0;  // bytes of the download so far
  std::array<std::uint8_t, 4> pines{};  // ports A, B, C, D as their pins stand
  std::uint32_t tramas_pc = 0;    // frames from the PC (the board's RX)
  std::uint32_t tramas_placa = 0; // frames to the PC (the board's TX)
  std::uint8_t fijadas = 0;       // bit n-1: input n latched on; the panel's, not the board's

  // The board's clock: its time, its pace (infinity for max) and whether it is frozen.
  std::int64_t tiempo = 0;  // nanoseconds
  double velocidad = 1;
  bool congelado = false;

  // With a world: its fixed part as JSON (null without one), and what moves in it.
  std::shared_ptr<const std::string> mundo;
  pose_mundo robot;
  std::array<int, 2> ruedas{};  // left, right: -1 backward, 0 stopped, 1 forward
  bool patina = false;          // the wheels slip: it pushes what it cannot move
  std::vector<bool> sensores;   // in the world's order of sensors
  std::vector<pose_mundo> cajas;
  std::uint32_t rastro = 0;     // trail clears so far
  std::vector<std::int64_t> metas;  // board time (ns) each goal was reached, -1 not yet; shown in ms

  bool operator==(const estado_panel&) const = default;
};

// The board as its pins show it now. `servidor` is the server program's image (null
// when there is none to tell it by); `tramas_pc` and `tramas_placa` come from the line.
estado_panel foto_panel(const placa& p, const std::uint16_t* servidor, std::uint32_t tramas_pc,
                        std::uint32_t tramas_placa);

// The record as the JSON object that the page reads, outputs, motors and inputs
// already decoded through the board's wiring.
std::string estado_json(const estado_panel& e);

// The world's whole description, as read with every default filled in: what the page
// draws, and all that it needs to write the world back as a file. Numbers are exact
// (the shortest text that reads back as the same value); lengths in cm, angles in
// degrees, masses in kg; "roce" and "agarre" are the fixed frictions, shown only.
//   {"suelo": [ancho, alto],
//    "paredes": [[x1, y1, x2, y2], ...],
//    "muros": [[x, y, ancho, alto], ...],
//    "lineas": [{"grosor": g, "puntos": [[x, y], ...]}, ...],
//    "cajas": [{"x": x, "y": y, "ancho": a, "alto": h, "masa": kg, "roce": 0.4}, ...],
//    "metas": [[x, y, ancho, alto], ...],
//    "inicio": {"x": x, "y": y, "rumbo": r},
//    "robot": {"largo": l, "ancho": a, "via": v, "velocidad": cm_s, "masa": kg, "agarre": 0.8},
//    "motores": {"izquierda": {"motor": n, "adelante": "DERECHA"|"IZQUIERDA"}, "derecha": {...}},
//    "sensores": [{"tipo": "parachoques", "entrada": n, "lado": "delante_izquierda"|...,
//                  "tramo": [x1, y1, x2, y2]},
//                 {"tipo": "linea", "entrada": n, "x": x, "y": y},
//                 {"tipo": "obstaculo", "entrada": n, "distancia": d, "x": x, "y": y, "rumbo": r}, ...]}
// Boxes, muros and goals give their lower left corner, as the file does; a sensor's x, y
// are in the robot's frame (x forward, y to the left, from its centre); a bumper's
// "tramo" is the stretch of the body's outline that it covers, for drawing only. A world
// that declares no sensor lists the default ones here.
std::string mundo_json(const descripcion_mundo& d);

// The latest published record and its version. The board publishes under a short
// lock; readers wait for a version newer than the one they last saw.
struct tablon_panel {
  std::mutex m;
  std::condition_variable cambio;
  estado_panel estado;
  std::uint8_t fijadas = 0;  // the panel's latches, whatever the board publishes
  std::uint64_t version = 0;
  bool cerrado = false;
};

// The caller publishes only what changed: every call makes a new version.
void tablon_publicar(tablon_panel& t, const estado_panel& e);

// The panel's latches changed: a new version, with the board's state as it stands.
void tablon_fijar(tablon_panel& t, std::uint8_t fijadas);

// Waits until a version newer than `vista` is out, the board closes, or `plazo_ms`
// passes. On a new version copies it into `e`, updates `vista` and returns true.
bool tablon_esperar(tablon_panel& t, std::uint64_t& vista, estado_panel& e, int plazo_ms);

// Wakes every reader for good.
void tablon_cerrar(tablon_panel& t);
bool tablon_cerrado(tablon_panel& t);
