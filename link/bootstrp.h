// BOOTSTRP: resets the 68HC11 into its bootstrap mode and downloads a 256-byte
// program into internal RAM through the chip's bootstrap firmware.
#pragma once

#include "platform/tipos.h"

struct sfichs19;

void resetqm6811();
int okreset();
int jump_eeprom();
int jump_ram();
int cargar_ramint(const byte* ramint, byte_callback car);
int cargars19_ramint(sfichs19 fs19, byte_callback car);
const char* getloaderror();
