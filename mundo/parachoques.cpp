// The bumpers' names and where each lies on the robot's outline: the world's
// reader, its contacts and the panel's drawing all take them from here.
#include <algorithm>
#include <iterator>
#include <utility>

#include "mundo/mundo.h"

namespace {

constexpr std::pair<const char*, lado_robot> lados[] = {
    {"delante_izquierda", lado_robot::delante_izquierda}, {"delante_derecha", lado_robot::delante_derecha},
    {"delante", lado_robot::delante}, {"detras", lado_robot::detras},
    {"izquierda", lado_robot::izquierda}, {"derecha", lado_robot::derecha},
};

}  // namespace

const char* nombre_lado(lado_robot l) {
  for (const auto& [nombre, lado] : lados)
    if (lado == l) return nombre;
  return "delante";
}

bool lado_por_nombre(std::string_view nombre, lado_robot& l) {
  auto it = std::find_if(std::begin(lados), std::end(lados), [&](const auto& p) { return nombre == p.first; });
  if (it == std::end(lados)) return false;
  l = it->second;
  return true;
}

std::string lista_lados() {
  std::string r;
  for (std::size_t i = 0; i < std::size(lados); ++i) {
    if (i) r += i + 1 == std::size(lados) ? " o " : ", ";
    r += lados[i].first;
  }
  return r;
}

tramo_robot tramo_parachoques(const descripcion_mundo& d, lado_robot l) {
  // x forward, y to the left; the front's halves meet at its middle.
  double x = d.largo / 2, y = d.ancho_robot / 2;
  switch (l) {
    case lado_robot::delante_izquierda: return {{x, 0}, {x, y}};
    case lado_robot::delante_derecha: return {{x, -y}, {x, 0}};
    case lado_robot::delante: return {{x, -y}, {x, y}};
    case lado_robot::detras: return {{-x, -y}, {-x, y}};
    case lado_robot::izquierda: return {{-x, y}, {x, y}};
    case lado_robot::derecha: return {{-x, -y}, {x, -y}};
  }
  return {{x, -y}, {x, y}};
}
