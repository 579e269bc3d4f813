// Reading a Value Change Dump back in the tests, as GTKWave reads it: the
// declarations, the levels at time 0, and every change with its timestamp.
#pragma once

#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/tiempo.h"

namespace prueba_vcd {

// One value change as a reader takes it from the file.
struct cambio_leido {
  instante t;
  std::string nombre;
  bool nivel;
  bool operator==(const cambio_leido&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const cambio_leido& c) {
  return os << "#" << c.t << " " << c.nombre << "=" << c.nivel;
}

// The dump as GTKWave reads it: declarations, the levels at time 0, then the changes.
struct volcado {
  std::vector<std::string> cabecera;         // lines up to $enddefinitions
  std::map<std::string, std::string> nombre;  // identifier code to signal name
  std::map<std::string, bool> inicial;        // $dumpvars, by name
  std::vector<cambio_leido> cambios;
  std::vector<instante> marcas;             // every timestamp, in file order
};

inline volcado leer(const std::string& ruta) {
  volcado v;
  std::ifstream f(ruta);
  std::string l;
  while (std::getline(f, l) && l != "$enddefinitions $end") {
    v.cabecera.push_back(l);
    std::istringstream in(l);
    std::string var, tipo, ancho, id, nombre, resto;
    if (in >> var >> tipo >> ancho >> id >> nombre && var == "$var") {
      while (in >> resto && resto != "$end") nombre += " " + resto;
      v.nombre[id] = nombre;
    }
  }
  bool en_dumpvars = false;
  instante t = -1;
  while (std::getline(f, l)) {
    if (l == "$dumpvars") en_dumpvars = true;
    else if (l == "$end") en_dumpvars = false;
    else if (l[0] == '#') v.marcas.push_back(t = std::stoll(l.substr(1)));
    else if (en_dumpvars) v.inicial[v.nombre[l.substr(1)]] = l[0] == '1';
    else v.cambios.push_back({t, v.nombre.at(l.substr(1)), l[0] == '1'});
  }
  return v;
}

}  // namespace prueba_vcd
