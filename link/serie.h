// SERIE: the serial port driver. A 512-byte receive ring filled from the line's
// receive thread, the BREAK flag, tick time-outs, the three rates and DTR.
#pragma once

#include <cstdint>

#include "platform/reloj.h"

void baudios(std::int16_t baud);
void vaciar_buffer();
std::int16_t listo_enviar();
void enviar_car(char car);
std::int16_t car_waiting();
char leer_car();
char leer_car_plazo(std::int16_t plazo, std::int16_t* timeout);
// Waits until the clock reaches `hasta` for a byte to arrive; 1 when one is waiting
// (it stays in the ring).
std::int16_t car_antes_de(tiempo_ns hasta);
void dtr_on();
void dtr_off();
std::int16_t ok_break();
std::int16_t wait_break(std::int16_t plazo);
void cerrar_puerto_serie();

// From a signal handler: drops DTR on the open line with async-signal-safe calls only.
void cerrar_puerto_serie_urgente() noexcept;

// Installs the receive hooks, called from the receive thread for every byte and
// every BREAK (null: a hook that does nothing). Only while no line is open.
void serie_fijar_ganchos(void (*rxcar)(), void (*brk)());
