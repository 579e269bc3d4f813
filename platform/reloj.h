// Time: the process's one clock, millisecond delays and the PC timer tick count (one
// tick is 65536/1193182 s, counted from the clock's origin).
//
// By itself the clock is the wall clock, a monotonic one whose origin is taken at the
// first use. Something below the program (the simulated board) may install a clock of
// its own: then every wait of the program is a wait on that clock, and time moves only
// while the program waits. The callers never know which one runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>

using reloj = std::chrono::steady_clock;

// Nanoseconds of the process's clock since its origin.
using tiempo_ns = std::int64_t;
inline constexpr tiempo_ns tiempo_nunca = std::numeric_limits<tiempo_ns>::max();

// A clock that a line installs. Every call comes from the program's own thread.
class clase_reloj {
 public:
  virtual tiempo_ns ahora() = 0;
  // With `lk` released (when given): until the clock reaches `hasta`, or sooner when
  // something arrives that the program may look at (a received byte, a BREAK).
  virtual void esperar(std::unique_lock<std::mutex>* lk, tiempo_ns hasta) = 0;
  // Whether a person may be answering now (a key or a line awaited): time then runs no
  // faster than the wall clock. `bloqueado`: the program is blocked reading the
  // keyboard, and makes no wait of its own meanwhile.
  virtual void persona(bool esperando, bool bloqueado) = 0;
  // A key taken, at the clock's present.
  virtual void tecla(int c) = 0;
  // Whether the clock's allotted time has run out.
  virtual bool agotado() = 0;

 protected:
  ~clase_reloj() = default;
};

// Installs `r` as the process's clock; null puts the wall clock back.
void reloj_instalar(clase_reloj* r);

tiempo_ns reloj_ahora();

// Until the clock reaches `hasta`, or sooner when `cv` is notified, with `lk`
// released meanwhile (as a condition variable's timed wait; it may return early,
// so the caller checks its condition and waits again).
void reloj_esperar(std::unique_lock<std::mutex>& lk, std::condition_variable& cv, tiempo_ns hasta);

// Waits `ms` milliseconds of the clock, never fewer.
void retardo_ms(unsigned ms);

// Whole ticks since the origin, as one consistent 32-bit value.
std::int32_t ticks();

// The moment, on the clock, at which the tick count reaches `n`.
tiempo_ns instante_tick(std::int32_t n);

// Whether the time allotted to the clock (the board's `segundos=`) has run out; never
// for the wall clock.
bool reloj_agotado();

// For the keyboard: a person may answer from now until the matching call with false;
// `bloqueado` while the program is blocked reading the keyboard. Nested calls count.
void reloj_persona(bool esperando, bool bloqueado);

// For the keyboard: a key was taken now.
void reloj_tecla(int c);

// For the keyboard: the program blocked on a read of the keyboard, for the life of this.
// `persona` false: the read is of a pipe or a file, where nobody types, so the board's
// time stands while it lasts, as at any other point where the program computes.
struct reloj_lectura_persona {
  explicit reloj_lectura_persona(bool persona = true) : persona_(persona) {
    if (persona_) reloj_persona(true, true);
  }
  ~reloj_lectura_persona() {
    if (persona_) reloj_persona(false, true);
  }
  reloj_lectura_persona(const reloj_lectura_persona&) = delete;
  reloj_lectura_persona& operator=(const reloj_lectura_persona&) = delete;

 private:
  bool persona_;
};

// The wall clock itself, whatever is installed: nanoseconds since its origin, and a
// sleep until a moment of it.
tiempo_ns pared_ns();
void pared_dormir_hasta(tiempo_ns t);
// The steady clock's time point of a moment of the wall clock.
reloj::time_point pared_instante(tiempo_ns t);
