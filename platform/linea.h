// A serial line between the PC and the board: a termios device or the simulated
// board. The serial driver sits on top of it; what the line receives it hands to a
// receptor from the line's own receive thread, one event at a time.
#pragma once

#include <cstdint>
#include <memory>

struct receptor_linea {
  virtual void recibido(std::uint8_t c) = 0;  // an ordinary byte (also one with a framing error)
  virtual void recibido_break() = 0;          // the line was held low for a whole frame

 protected:
  ~receptor_linea() = default;
};

class linea {
 public:
  virtual ~linea() = default;

  // 8 data bits, no parity, 1 stop bit at `baudios`.
  virtual void fijar_baudios(unsigned baudios) = 0;

  // 1 when the transmitter can take a byte now, else 0.
  virtual int listo_enviar() = 0;

  // Sends one byte, waiting until the transmitter can take it.
  virtual void enviar(std::uint8_t c) = 0;

  virtual void dtr(bool alto) = 0;

  // Drops DTR and stops the receive thread; nothing arrives afterwards. Idempotent.
  virtual void cerrar() = 0;

  // As the program is ended from outside: from a signal handler, DTR dropped with
  // async-signal-safe calls only; on Windows, from the console's control handler (a
  // thread of its own), the port given back as cerrar() gives it.
  virtual void cerrar_urgente() noexcept {}
};

// A line on which nothing sent arrives anywhere and nothing is received: what the
// program uses when the device named for a port cannot be opened.
std::unique_ptr<linea> crear_linea_muda();
