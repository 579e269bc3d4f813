// Opening a port by its number: the environment variable INTVELKO_COM<n> says what
// COMn is (the simulated board, or a serial device), and the line so made is handed
// to the serial driver. The programs choose the line here, above both the driver and
// the simulator, so that the driver knows neither termios nor the simulated board.
#pragma once

#include <cstdint>

// Closes any open line and opens COM`puerto` (numbers outside 1 to 4 mean COM1). A
// line that cannot be opened gets one line on the console and a silent one stands in.
void abrir_puerto_serie(std::int16_t puerto);

// As abrir_puerto_serie; false when the port's own line could not be opened (its
// reason has been printed) and a silent line stands in.
bool abrir_puerto_serie_comprobado(std::int16_t puerto);

// True when the port last opened is a simulated board whose options were refused
// (their reason has been printed): no board started, and none will answer.
bool placa_simulada_rechazada();

// True when COMn (1 to 4; any other number means COM1) is the simulated board.
bool puerto_simulado(std::int16_t puerto);
