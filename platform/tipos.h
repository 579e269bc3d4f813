// Types shared by every subsystem that handles board bytes.
#pragma once

#include <cstdint>

// A board byte held in a 16-bit word: one value 0 to 255 per element. A byte sent
// is the low 8 bits of its element; a byte received is stored as its unsigned value.
using byte = std::uint16_t;

// Called once after each data byte sent, received or echoed correctly.
using byte_callback = void (*)();
