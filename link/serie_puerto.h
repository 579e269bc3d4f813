// What a port number opens, for programs that must know more than the serial
// driver tells: whether the line really opened, and whether it is the simulated board.
#pragma once

#include <cstdint>

// As abrir_puerto_serie; false when the port's own line could not be opened (its
// reason has been printed) and a silent line stands in.
bool abrir_puerto_serie_comprobado(std::int16_t puerto);

// True when the port last opened is a simulated board whose options were refused
// (their reason has been printed): no board started, and none will answer.
bool placa_simulada_rechazada();

// True when COMn (1 to 4; any other number means COM1) is the simulated board.
bool puerto_simulado(std::int16_t puerto);
