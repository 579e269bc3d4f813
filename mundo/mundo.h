// The robot world: a floor with walls, dark lines and boxes, and a robot on two
// wheels with its sensors, stepped by Box2D at a fixed step in the board's own time.
// It knows nothing of the chip: it takes the motor pins' levels (port B) and gives
// back the input pins that its sensors pull low (port C, active low).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Lengths in centimetres, angles in degrees counter-clockwise from the x axis, the
// origin at the floor's lower left corner.
struct punto_mundo {
  double x = 0, y = 0;
};

struct pose_mundo {
  double x = 0, y = 0, rumbo = 0;
  bool operator==(const pose_mundo&) const = default;
};

struct rect_mundo {
  double x = 0, y = 0, ancho = 0, alto = 0;  // (x, y) the lower left corner
};

struct pared_mundo {
  punto_mundo a, b;
};

struct linea_mundo {
  double grosor = 0;
  std::vector<punto_mundo> puntos;
};

struct caja_mundo {
  rect_mundo r;
  double masa = 0.5;  // kg
};

enum class tipo_sensor : std::uint8_t { parachoques, linea, obstaculo };
enum class lado_robot : std::uint8_t { delante_izquierda, delante_derecha, delante, detras, izquierda, derecha };

// A bumper side as the world file and the panel name it, and back.
const char* nombre_lado(lado_robot l);
bool lado_por_nombre(std::string_view nombre, lado_robot& l);
// "delante_izquierda, delante_derecha, ... o derecha", for a message.
std::string lista_lados();

struct sensor_mundo {
  tipo_sensor tipo = tipo_sensor::linea;
  int entrada = 1;                           // the input 1 to 8 it drives
  lado_robot lado = lado_robot::delante;     // bumpers
  double x = 0, y = 0;                       // robot frame: x forward, y to the left, from the centre
  double distancia = 0, rumbo = 0;           // obstacle switch: its reach and its heading on the robot
};

struct rueda_mundo {
  int motor = 1;                 // 1 to 4
  bool adelante_derecha = true;  // DERECHA moves the wheel forward; else IZQUIERDA does
};

// What holds the bodies on the floor, seen from above: the wheels push with up to
// `agarre` times the robot's weight before they slip; the floor holds a box back with
// `roce_caja` times its weight. So a robot moves a box of up to about
// agarre / roce_caja times its own mass.
inline constexpr double agarre_ruedas = 0.8;
inline constexpr double roce_caja = 0.4;

// A world as its file describes it, every default filled in.
struct descripcion_mundo {
  double ancho = 200, alto = 150;  // the floor; its edges are walls
  std::vector<pared_mundo> paredes;
  std::vector<rect_mundo> muros;
  std::vector<linea_mundo> lineas;
  std::vector<caja_mundo> cajas;
  std::vector<rect_mundo> metas;  // goals on the floor, numbered from 1 in file order
  pose_mundo inicio{100, 75, 0};
  double largo = 15, ancho_robot = 12, via = 10, velocidad = 20;  // cm, cm, cm, cm/s
  double masa = 1;                                                 // kg
  rueda_mundo izquierda{1, true}, derecha{2, true};
  std::vector<sensor_mundo> sensores;
};

// The stretch of the robot's outline that a bumper covers, in the robot's frame.
struct tramo_robot {
  punto_mundo a, b;
};
tramo_robot tramo_parachoques(const descripcion_mundo& d, lado_robot l);

// Reads a world file. On a fault returns false with one line in `error`:
// "PATH:LINE: what is wrong".
bool mundo_leer(const std::string& ruta, descripcion_mundo& d, std::string& error);
// The same over a text already read; `nombre` stands for PATH in the message.
bool mundo_analizar(const std::string& texto, const std::string& nombre, descripcion_mundo& d, std::string& error);

// The world's fixed step, in nanoseconds of the board's time.
inline constexpr std::int64_t mundo_paso_ns = 5'000'000;

struct mundo;
struct cierre_mundo {
  void operator()(mundo* m) const;
};
using mundo_abierto = std::unique_ptr<mundo, cierre_mundo>;

// The bodies of `d` at their start, at board time 0, the wheels stopped.
mundo_abierto mundo_crear(const descripcion_mundo& d);
const descripcion_mundo& mundo_descripcion(const mundo& m);

// The motor pins' levels (port B) from time `t` on; the wheels take them at the next step.
void mundo_fijar_motores(mundo& m, std::uint8_t portb, std::int64_t t);

// When the world next needs a step: `INT64_MAX` while every body is still and the
// wheels stopped, so that the board may keep sleeping.
std::int64_t mundo_proximo_paso(const mundo& m);

// Takes every step due up to `hasta`.
void mundo_avanzar(mundo& m, std::int64_t hasta);

// The input pins (port C bits) that the sensors pull low now.
std::uint8_t mundo_entradas(const mundo& m);

// A goal the robot's centre entered (driven there, not put down), at the step's time.
struct llegada_meta {
  int n = 0;  // from 1, in file order
  std::int64_t t = 0;
};
// The goals entered since the last call, in order; each goal once until a reset.
std::vector<llegada_meta> mundo_tomar_metas(mundo& m);

// What the world shows now.
pose_mundo mundo_robot(const mundo& m);
std::array<int, 2> mundo_ruedas(const mundo& m);      // left, right: -1 backward, 0 stopped, 1 forward
// The wheels turn but slip on the floor: the robot pushes something that it cannot move.
bool mundo_patina(const mundo& m);
std::vector<bool> mundo_sensores(const mundo& m);     // in the order of descripcion_mundo::sensores
std::vector<pose_mundo> mundo_cajas(const mundo& m);  // box centres, in file order

// The robot put down elsewhere (dragged and turned on the panel), at rest.
void mundo_mover_robot(mundo& m, const pose_mundo& p);
// Every body back to its start, at rest.
void mundo_reiniciar(mundo& m);
