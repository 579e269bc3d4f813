// BOOTSTRP, its errors: what can go wrong loading internal RAM, by the number the
// loader reports. The download and the S19 load share the one error number.
#pragma once

#include <cstdint>

enum codigo_bootstrp : std::int16_t {
  e_error_s19 = 1,  // no text of its own: it stands for the S19 reader's message
  e_no_responde = 2,
  e_transmision = 3,  // an echo differed from the byte sent
  e_sin_break = 4,
  e_no_ramint = 5,  // the S19 program is not for internal RAM
  e_desborda = 6,
  e_carga_libre_7 = 7,  // 7 and 8 are empty and set by no operation
  e_carga_libre_8 = 8,
};

void fijar_nerror_bootstrp(std::int16_t codigo);

// The message of `codigo` in the loader's own table (an 80-character slot, possibly
// empty), or null for 0 and for a number outside the table.
const char* mensaje_bootstrp(std::int16_t codigo);
