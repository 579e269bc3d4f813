// Line settings of a serial device through the kernel's termios2 interface, so that
// any rate (7680 included) can be set. Kept apart because the kernel's termios
// header clashes with the C library's.
#pragma once

#include <cstddef>

// The device's settings as they were, to give them back on close.
struct ajustes_termios {
  alignas(8) unsigned char datos[64];
};

// Each returns 0, or -1 with errno set.
int termios2_leer(int fd, ajustes_termios* guardados);
int termios2_restaurar(int fd, const ajustes_termios* guardados);

// 8 data bits, no parity, 1 stop bit, raw, no flow control, BREAKs and bad
// frames marked in the input (PARMRK), at `baudios`. Re-reads the settings and
// fails with EINVAL when the device did not take them.
int termios2_configurar(int fd, unsigned baudios);

// Changes only the rate, after what is already queued for sending has gone out.
int termios2_fijar_baudios(int fd, unsigned baudios);

// Throws away whatever is queued in both directions.
int termios2_vaciar(int fd);

// The output rate in force, for checks.
int termios2_leer_baudios(int fd, unsigned* baudios);
