// Reads the simulated board's trace (JSON Lines, one event an object) and lists
// the writes into the 68HC11 register block in the order they happened.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct evento_traza {
  double t = 0;
  std::string ev;
  long addr = -1;  // -1 when the event has none
  long val = -1;
  // A pose ("robot", "caja"): centimetres and degrees; `pose` says whether the line had one.
  bool pose = false;
  double x = 0, y = 0, rumbo = 0;
  long n = -1;  // the box's number, from 1
};

struct escritura {
  std::uint16_t addr;
  std::uint16_t val;
  bool operator==(const escritura&) const = default;
};
std::ostream& operator<<(std::ostream& os, const escritura& e);

// Every complete line of the file; a half-written last line is left out.
std::vector<evento_traza> leer_traza(const std::string& ruta);

// One event line, or false when it is not an event object.
bool leer_evento(const std::string& linea, evento_traza& e);

// Every "write" event, in order.
std::vector<escritura> escrituras(const std::vector<evento_traza>& eventos);

// The writes outside the serial interface's registers (BAUD, SCCR1, SCCR2, SCSR,
// SCDR at 0x102B..0x102F), which the server program itself uses to talk to the PC.
std::vector<escritura> escrituras_puertos(const std::vector<evento_traza>& eventos);

// The values written to one address, in order.
std::vector<std::uint16_t> valores_en(const std::vector<escritura>& e, std::uint16_t addr);

// How many events of a kind.
std::size_t contar(const std::vector<evento_traza>& eventos, const std::string& ev);
