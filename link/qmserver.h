// QMSERVER: the server program that runs in the 68HC11's internal RAM, and the PC
// side of its command protocol at 9600 baud.
#pragma once

#include <cstdint>

#include "platform/tipos.h"

void hacer_nada();
int qmalive();
void qmsend_block(std::uint16_t dir, std::uint16_t tam, const byte* buff, byte_callback sendcar);
int qmreceive_block(std::uint16_t dir, std::uint16_t tam, byte* buff, byte_callback reccar);
int qmsave_eeprom(std::uint16_t dir, std::uint16_t tam, const byte* buff, byte_callback eeprcar);
void qmexecute(std::uint16_t dir);
void qmsend_byte(std::uint16_t dir, byte valor);
int qmreceive_byte(std::uint16_t dir, byte* valor);
