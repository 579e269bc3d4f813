// QMCLIENT: board memory access tracked by the connection flag. While the flag is
// 0 nothing but the alive check reaches the board.
#pragma once

#include <cstdint>

#include "platform/tipos.h"

int check_conexion();
int hay_conexion();
int load(byte* valor, std::uint16_t dir);
int load_block(byte* buff, std::uint16_t tam, std::uint16_t dir, byte_callback reccar);
void store(byte valor, std::uint16_t dir);
void store_block(const byte* buff, std::uint16_t tam, std::uint16_t dir, byte_callback sendcar);
int store_block_eeprom(const byte* buff, std::uint16_t tam, std::uint16_t dir, byte_callback eeprcar);
void execute(std::uint16_t dir);

// Back to the start: the flag at 0, as before any alive check (for tests).
void reiniciar_qmclient();
