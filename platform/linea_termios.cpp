#include "platform/linea_termios.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/consola.h"
#include "platform/parmrk.h"
#include "platform/termios2.h"

namespace {

constexpr unsigned baudios_iniciales = 9600;

// How long the device may take to accept more output: what its queue needs at the
// line's rate, twice over, and a second more. A serial port always drains; a
// pseudo-terminal, a network or a radio link whose far end stops reading does not,
// and waiting on it for ever would hang the program.
std::chrono::milliseconds plazo_cola(int fd, unsigned baudios) {
  int cola = 0;
  if (ioctl(fd, TIOCOUTQ, &cola) < 0 || cola < 0) cola = 0;
  auto bits = static_cast<long long>(cola) * 10;  // start, 8 data and stop bit
  return std::chrono::milliseconds(2 * bits * 1000 / std::max(baudios, 1u) + 1000);
}

std::string razon(int e) { return std::error_code(e, std::generic_category()).message(); }

void cerrar_fd(int fd) {
  if (fd >= 0) close(fd);
}

// An open device and what opening it took: on closing it, or when opening fails
// part-way, the saved settings go back, the exclusive use is released and the
// descriptor closed, which drops the lock.
class dispositivo_termios {
 public:
  explicit dispositivo_termios(int fd) : fd_(fd) {}
  ~dispositivo_termios() { cerrar(); }
  dispositivo_termios(dispositivo_termios&& o) noexcept
      : fd_(std::exchange(o.fd_, -1)), exclusivo_(o.exclusivo_), guardados_(o.guardados_),
        ajustes_(o.ajustes_) {}
  dispositivo_termios& operator=(dispositivo_termios&&) = delete;

  int fd() const { return fd_; }
  int tomar_exclusivo() {
    if (ioctl(fd_, TIOCEXCL) < 0) return -1;
    exclusivo_ = true;
    return 0;
  }
  int guardar_ajustes() {
    if (termios2_leer(fd_, &ajustes_) < 0) return -1;
    guardados_ = true;
    return 0;
  }

  void cerrar() {
    if (fd_ < 0) return;
    if (guardados_) termios2_restaurar(fd_, &ajustes_);
    if (exclusivo_) ioctl(fd_, TIOCNXCL);
    close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
  bool exclusivo_ = false;
  bool guardados_ = false;
  ajustes_termios ajustes_{};
};

class linea_termios final : public linea {
 public:
  linea_termios(std::string ruta, dispositivo_termios dispositivo, int despertar, receptor_linea& r)
      : ruta_(std::move(ruta)), fd_(dispositivo.fd()), dispositivo_(std::move(dispositivo)), despertar_(despertar),
        receptor_(r), fd_urgente_(fd_) {
    hilo_ = std::thread([this] { recibir(); });
  }

  ~linea_termios() override { cerrar(); }

  void fijar_baudios(unsigned baudios) override {
    if (muda_) return;
    // The rate changes once what is queued has gone out at the old one; a queue that
    // does not drain in its time is a device that has stopped taking output.
    if (!esperar_vaciado()) {
      perder("el dispositivo no acepta más datos");
      return;
    }
    if (termios2_fijar_baudios(fd_, baudios) < 0) {
      if (!aviso_baudios_.exchange(true))
        consola_printf("%s no admite %u baudios: %s\n\r", ruta_.c_str(), baudios, razon(errno).c_str());
      return;
    }
    baudios_ = baudios;
  }

  int listo_enviar() override {
    if (muda_) return 1;
    pollfd p{fd_, POLLOUT, 0};
    int r;
    do r = poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    return (r > 0 && (p.revents & POLLOUT)) ? 1 : 0;
  }

  void enviar(std::uint8_t c) override {
    while (!muda_) {
      ssize_t n = write(fd_, &c, 1);
      if (n == 1) return;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) {
        perder(razon(errno));
        return;
      }
      // The output queue is full: sleep until the device takes more, as long as it needs.
      pollfd p{fd_, POLLOUT, 0};
      int r = poll(&p, 1, static_cast<int>(plazo_cola(fd_, baudios_).count()));
      if (r < 0 && errno != EINTR) {
        perder(razon(errno));
        return;
      }
      if (r == 0) {
        perder("el dispositivo no acepta más datos");
        return;
      }
      if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p.revents & POLLOUT)) {
        perder("el dispositivo ha desaparecido");
        return;
      }
    }
  }

  void dtr(bool alto) override {
    if (muda_) return;
    poner_dtr(fd_, alto);
  }

  void cerrar() override {
    std::lock_guard<std::mutex> l(cierre_);
    if (cerrada_) return;
    cerrada_ = true;
    muda_ = true;
    fd_urgente_ = -1;
    poner_dtr(fd_, false);
    std::uint64_t uno = 1;
    while (write(despertar_, &uno, sizeof uno) < 0 && errno == EINTR) {
    }
    if (hilo_.joinable()) hilo_.join();
    dispositivo_.cerrar();
    cerrar_fd(despertar_);
  }

  void cerrar_urgente() noexcept override {
    int fd = fd_urgente_.load();
    if (fd >= 0) poner_dtr(fd, false);
  }

  static void poner_dtr(int fd, bool alto) {
    int bits = TIOCM_DTR;
    // Devices without modem lines (a pseudo-terminal) refuse this; nothing to do then.
    while (ioctl(fd, alto ? TIOCMBIS : TIOCMBIC, &bits) < 0 && errno == EINTR) {
    }
  }

 private:
  // The receive path: one read at a time, decoded and handed on in order.
  void recibir() {
    decodificador_parmrk d;
    std::uint8_t datos[256];
    for (;;) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {despertar_, POLLIN, 0}};
      int r = poll(p, 2, -1);
      if (r < 0) {
        if (errno == EINTR) continue;
        perder(razon(errno));
        return;
      }
      if (p[1].revents || muda_) return;
      if (p[0].revents & POLLIN) {
        ssize_t n = read(fd_, datos, sizeof datos);
        if (n > 0) {
          if (muda_) return;  // lost while this read was under way
          decodificar_parmrk(d, datos, static_cast<std::size_t>(n), receptor_);
          continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        perder(n == 0 ? std::string("fin de los datos") : razon(errno));
        return;
      }
      if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        perder("el dispositivo ha desaparecido");
        return;
      }
    }
  }

  // True once the output queue is empty, false when it has not emptied in its time.
  bool esperar_vaciado() {
    auto fin = std::chrono::steady_clock::now() + plazo_cola(fd_, baudios_);
    for (;;) {
      int cola = 0;
      if (ioctl(fd_, TIOCOUTQ, &cola) < 0 || cola <= 0) return true;
      if (std::chrono::steady_clock::now() >= fin) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // A device that fails while open is reported once; from then on the line is
  // silent both ways, so that nothing more it delivers is taken for an answer.
  void perder(const std::string& motivo) {
    if (muda_.exchange(true)) return;  // already lost, or closed
    consola_printf("Se ha perdido el puerto %s: %s\n\r", ruta_.c_str(), motivo.c_str());
    std::uint64_t uno = 1;
    while (write(despertar_, &uno, sizeof uno) < 0 && errno == EINTR) {
    }
  }

  std::string ruta_;
  int fd_;  // the device's descriptor, valid until `dispositivo_` is closed
  dispositivo_termios dispositivo_;
  int despertar_;
  receptor_linea& receptor_;
  std::atomic<int> fd_urgente_;
  std::atomic<bool> muda_{false};  // lost or closed: nothing goes out or comes in
  std::atomic<bool> aviso_baudios_{false};
  std::atomic<unsigned> baudios_{baudios_iniciales};
  std::mutex cierre_;
  bool cerrada_ = false;
  std::thread hilo_;
};

std::string motivo_apertura(const std::string& ruta, int e) {
  std::string m = "No se puede abrir " + ruta + ": ";
  if (e == EBUSY) return m + "el puerto está en uso por otro programa";
  m += razon(e);
  if (e == EACCES || e == EPERM) m += " (¿pertenece su usuario al grupo dialout?)";
  return m;
}

void pedir_latencia_baja(int fd) {
  serial_struct s{};
  if (ioctl(fd, TIOCGSERIAL, &s) < 0) return;
  s.flags |= ASYNC_LOW_LATENCY;
  ioctl(fd, TIOCSSERIAL, &s);
}

}  // namespace

std::unique_ptr<linea> abrir_linea_termios(const std::string& ruta, receptor_linea& receptor, std::string& error) {
  int fd;
  do fd = open(ruta.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = motivo_apertura(ruta, errno);
    return nullptr;
  }
  // Every return before the line takes the device gives it back as it was.
  dispositivo_termios dispositivo(fd);
  // Each reason is built before its return, so before the clean-up can change errno.
  auto fallar = [&](std::string m) -> std::unique_ptr<linea> {
    error = std::move(m);
    return nullptr;
  };
  if (!isatty(fd)) return fallar("No se puede abrir " + ruta + ": no es un puerto serie");
  if (flock(fd, LOCK_EX | LOCK_NB) < 0) {
    int e = errno;
    return fallar(motivo_apertura(ruta, e == EWOULDBLOCK ? EBUSY : e));
  }
  if (dispositivo.tomar_exclusivo() < 0) return fallar(motivo_apertura(ruta, errno));
  if (dispositivo.guardar_ajustes() < 0) return fallar("No se puede configurar " + ruta + ": " + razon(errno));
  termios2_vaciar(fd);
  if (termios2_configurar(fd, baudios_iniciales) < 0)
    return fallar("No se puede configurar " + ruta + ": " + razon(errno));
  // Opening raised DTR, and DTR holds the board in reset.
  linea_termios::poner_dtr(fd, false);
  pedir_latencia_baja(fd);
  int despertar = eventfd(0, EFD_CLOEXEC);
  if (despertar < 0) return fallar("No se puede abrir " + ruta + ": " + razon(errno));
  return std::make_unique<linea_termios>(ruta, std::move(dispositivo), despertar, receptor);
}
