// The page's request bodies: one flat JSON object whose values are strings, true,
// false, null or numbers (nested objects and arrays are refused).
#pragma once

#include <map>
#include <string>

struct valor_json {
  enum class tipo { cadena, verdadero, falso, nulo, numero } t = tipo::nulo;
  std::string texto;  // a string's text (UTF-8), or a number as written
};

// False for anything else, for a repeated key, or for text that is not UTF-8.
bool leer_objeto_json(const std::string& cuerpo, std::map<std::string, valor_json>& campos);
