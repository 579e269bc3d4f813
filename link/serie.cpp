#include "link/serie.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "link/serie_interno.h"
#include "platform/reloj.h"
#include "platform/teclado.h"

namespace {

constexpr std::int16_t tam_buffer = 512;
constexpr std::int16_t base_com1 = 0x3F8;
// How often a wait for a BREAK looks at the keyboard.
constexpr tiempo_ns intervalo_teclado = 10'000'000;

// Held by the receive path for each event, as the interrupt held interrupts off,
// and by the foreground for every change it makes to the ring or the flag.
std::mutex cerrojo;
std::condition_variable llegada;  // a byte or a BREAK arrived

char buffer[tam_buffer] = {};
std::int16_t cabeza = 0;
std::int16_t cola = 0;
std::int16_t ncar = 0;
char sbreak = 0;
std::int16_t puerto_actual = base_com1;

std::unique_ptr<linea> linea_abierta;       // foreground only
std::atomic<linea*> linea_senal{nullptr};  // what a signal handler may reach

void sin_accion() {}

std::atomic<void (*)()> gancho_rxcar{sin_accion};
std::atomic<void (*)()> gancho_break{sin_accion};

linea& linea_actual() {
  // Before opening and after closing the port nothing is sent or received.
  static const std::unique_ptr<linea> muda = crear_linea_muda();
  return linea_abierta ? *linea_abierta : *muda;
}

class receptor_serie final : public receptor_linea {
 public:
  void recibido(std::uint8_t c) override {
    {
      std::lock_guard<std::mutex> l(cerrojo);
      sbreak = 0;
      if (ncar < tam_buffer) {
        buffer[cola] = static_cast<char>(c);
        cola = static_cast<std::int16_t>((cola + 1) % tam_buffer);
        ++ncar;
      }
      gancho_rxcar.load()();
    }
    llegada.notify_all();
  }

  // The zero byte a UART delivers with a BREAK is part of the BREAK, never a byte.
  void recibido_break() override {
    {
      std::lock_guard<std::mutex> l(cerrojo);
      sbreak = 1;
      gancho_break.load()();
    }
    llegada.notify_all();
  }
};

receptor_serie receptor;

bool hay_car() { return ncar == tam_buffer || cabeza != cola; }

char tomar_car() {
  char c = buffer[cabeza];
  cabeza = static_cast<std::int16_t>((cabeza + 1) % tam_buffer);
  --ncar;
  return c;
}

// Tick arithmetic is 32-bit and wraps; a count past the deadline has reached it.
std::uint32_t limite_ticks(std::int16_t plazo) {
  return static_cast<std::uint32_t>(ticks()) + static_cast<std::uint32_t>(static_cast<std::int32_t>(plazo)) + 1u;
}

bool alcanzado(std::uint32_t limite) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks()) - limite) >= 0;
}

void cerrar_linea() {
  linea_senal = nullptr;
  if (linea_abierta) {
    linea_abierta->cerrar();
    linea_abierta.reset();
  }
}

}  // namespace

receptor_linea& serie() { return receptor; }

int serie_preparar(std::int16_t puerto) {
  cerrar_linea();
  {
    std::lock_guard<std::mutex> g(cerrojo);
    ncar = 0;
    cola = 0;
    cabeza = 0;
  }
  switch (puerto) {
    case 2:
      puerto_actual = 0x2F8;
      return 2;
    case 3:
      puerto_actual = 0x3E8;
      return 3;
    case 4:
      puerto_actual = 0x2E8;
      return 4;
    default:  // 1 and any number outside 1 to 4
      puerto_actual = base_com1;
      return 1;
  }
}

void serie_instalar(std::unique_ptr<linea> l) {
  cerrar_linea();
  linea_abierta = l ? std::move(l) : crear_linea_muda();
  linea_senal = linea_abierta.get();
  linea_abierta->dtr(false);
}

void serie_abrir_linea(std::unique_ptr<linea> l) {
  serie_preparar(1);
  serie_instalar(std::move(l));
}

std::int16_t serie_puerto_actual() { return puerto_actual; }

void serie_reiniciar() {
  cerrar_linea();
  std::lock_guard<std::mutex> g(cerrojo);
  ncar = 0;
  cola = 0;
  cabeza = 0;
  sbreak = 0;
  std::fill(std::begin(buffer), std::end(buffer), '\0');
  puerto_actual = base_com1;
  gancho_rxcar = sin_accion;
  gancho_break = sin_accion;
}

void serie_fijar_ganchos(void (*rxcar)(), void (*brk)()) {
  gancho_rxcar = rxcar ? rxcar : sin_accion;
  gancho_break = brk ? brk : sin_accion;
}

void baudios(std::int16_t baud) {
  unsigned fijados = 9600;  // any other value falls back to the server's rate
  if (baud == 1200 || baud == 7680) fijados = static_cast<unsigned>(baud);
  linea_actual().fijar_baudios(fijados);
}

void vaciar_buffer() {
  std::lock_guard<std::mutex> l(cerrojo);
  ncar = 0;
  cabeza = cola;
}

std::int16_t listo_enviar() { return linea_actual().listo_enviar() ? 0x20 : 0; }

void enviar_car(char car) { linea_actual().enviar(static_cast<std::uint8_t>(car)); }

std::int16_t car_waiting() {
  std::lock_guard<std::mutex> l(cerrojo);
  return hay_car() ? 1 : 0;
}

char leer_car() {
  std::unique_lock<std::mutex> l(cerrojo);
  while (!hay_car()) reloj_esperar(l, llegada, tiempo_nunca);
  return tomar_car();
}

char leer_car_plazo(std::int16_t plazo, std::int16_t* timeout) {
  const std::uint32_t limite = limite_ticks(plazo);
  std::unique_lock<std::mutex> l(cerrojo);
  for (;;) {
    if (hay_car()) {
      *timeout = 0;
      return tomar_car();
    }
    if (alcanzado(limite)) {
      *timeout = 1;
      return 0;
    }
    reloj_esperar(l, llegada, instante_tick(static_cast<std::int32_t>(limite)));
  }
}

std::int16_t car_antes_de(tiempo_ns hasta) {
  std::unique_lock<std::mutex> l(cerrojo);
  while (!hay_car()) {
    if (reloj_ahora() >= hasta) return 0;
    reloj_esperar(l, llegada, hasta);
  }
  return 1;
}

void dtr_on() { linea_actual().dtr(true); }

void dtr_off() { linea_actual().dtr(false); }

std::int16_t ok_break() {
  std::lock_guard<std::mutex> l(cerrojo);
  if (!sbreak) return 0;
  sbreak = 0;
  return 1;
}

std::int16_t wait_break(std::int16_t plazo) {
  const std::uint32_t limite = limite_ticks(plazo);
  for (;;) {
    if (ok_break()) return 1;
    if (tecla_esperando()) {
      leer_tecla();
      return 0;
    }
    if (alcanzado(limite)) return 0;
    std::unique_lock<std::mutex> l(cerrojo);
    if (sbreak) continue;
    tiempo_ns hasta = std::min(instante_tick(static_cast<std::int32_t>(limite)), reloj_ahora() + intervalo_teclado);
    reloj_esperar(l, llegada, hasta);
  }
}

void cerrar_puerto_serie() { cerrar_linea(); }

void cerrar_puerto_serie_urgente() noexcept {
  if (linea* l = linea_senal.load()) l->cerrar_urgente();
}
