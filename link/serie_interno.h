// Inside the board link: the serial driver opened on a line made elsewhere, its
// receive entry, and a fresh start for tests.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/linea.h"

// The receive entry, in place of the interrupt handler: a line hands it every
// byte and BREAK from its receive thread.
receptor_linea& serie();

// The two halves of opening: `serie_preparar` closes any open line, empties the
// ring and selects the port (numbers outside 1 to 4 mean COM1), returning the
// number 1 to 4; `serie_instalar` makes `l` the open line (null: a silent one)
// and drops DTR. Between them the new line may already be receiving.
int serie_preparar(std::int16_t puerto);
void serie_instalar(std::unique_ptr<linea> l);

// Both halves on a line made by the caller, as COM1.
void serie_abrir_linea(std::unique_ptr<linea> l);

// Base address of the UART the port number selected (0x3F8 for COM1).
std::int16_t serie_puerto_actual();

// Closes any line and starts the driver afresh: ring and BREAK flag cleared,
// COM1 selected, the receive hooks back to ones that do nothing.
void serie_reiniciar();
