#include "platform/puerto_serie.h"

#include "platform/linea_termios.h"

std::string puerto_pc(int n) { return "/dev/ttyS" + std::to_string(n - 1); }

std::unique_ptr<linea> abrir_linea_serie(const std::string& nombre, receptor_linea& receptor, std::string& error) {
  return abrir_linea_termios(nombre, receptor, error);
}
