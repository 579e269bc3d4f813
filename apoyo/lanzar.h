// Runs a program as a script would: no shell (arguments such as "$C000" pass
// untouched), no terminal, standard input /dev/null, standard output and standard
// error each caught apart, and the exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct resultado {
  int estado = -1;  // the exit status, or 128 plus the signal that ended it
  std::string salida, errores;
};

// `args[0]` is the program (searched in PATH); `entorno` adds or replaces variables
// ("NAME=value") of the test's own environment. The two streams pass through files
// in `dir`.
resultado lanzar(const std::filesystem::path& dir, std::vector<std::string> args,
                 const std::vector<std::string>& entorno = {});
