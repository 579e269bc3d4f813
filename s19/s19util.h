// S19UTIL: lays an S19 image out as an internal-RAM or EEPROM memory image with an
// occupancy array, tells which memory a program is for and whether it runs past its
// end, and writes an internal-RAM image as array-initializer text.
#pragma once

#include "platform/tipos.h"
#include "s19/s19.h"

constexpr int tam_ramint = 256;   // 0x0000-0x00FF
constexpr int tam_eeprom = 512;   // 0xB600-0xB7FF
constexpr int largo_raminttoc = 1336;  // without the NUL

// Location classes.
enum : int { s_ramint = 1, s_eeprom = 2, s_otra = 3 };

// Both arrays of 256 entries; places the program leaves out hold 0.
void s19toramint(S19 f, byte* ramint, byte* ramintoc);
// Arrays of 512 entries; `eeprom` is written only where the program puts bytes.
void s19toeeprom(S19 f, byte* eeprom, byte* eepromoc);
// 1 when the program is for that memory, and then `ov` tells whether it runs past
// its end; 0 otherwise, with `ov` untouched.
int check_ramint(S19 fs19, int* ov);
int check_eeprom(S19 fs19, int* ov);
int situacion_progs19(S19 fs19, int* ov);
// `cadc` has room for 1337 characters. Entries above 255 are written as their low
// 8 bits, as they would be sent to the board.
void raminttoc(const byte* ramint, char* cadc);
