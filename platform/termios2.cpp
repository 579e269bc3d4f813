#include "platform/termios2.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <cstring>

// <sys/ioctl.h> would pull in the C library's termios definitions.
extern "C" int ioctl(int fd, unsigned long peticion, ...);

static_assert(sizeof(termios2) <= sizeof(ajustes_termios::datos));

namespace {

int ioctl_reintentando(int fd, unsigned long peticion, void* arg) {
  int r;
  do r = ioctl(fd, peticion, arg);
  while (r < 0 && errno == EINTR);
  return r;
}

void poner_baudios(termios2& t, unsigned baudios) {
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | CIBAUD);
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = baudios;
  t.c_ospeed = baudios;
}

// The rate the device reports may be rounded to what its clock can make.
bool baudios_aceptados(const termios2& t, unsigned baudios) {
  auto cerca = [baudios](speed_t v) { return v * 100 >= baudios * 97u && v * 100 <= baudios * 103u; };
  return cerca(t.c_ospeed) && cerca(t.c_ispeed);
}

}  // namespace

int termios2_leer(int fd, ajustes_termios* guardados) {
  termios2 t{};
  if (ioctl_reintentando(fd, TCGETS2, &t) < 0) return -1;
  std::memcpy(guardados->datos, &t, sizeof t);
  return 0;
}

int termios2_restaurar(int fd, const ajustes_termios* guardados) {
  termios2 t;
  std::memcpy(&t, guardados->datos, sizeof t);
  return ioctl_reintentando(fd, TCSETS2, &t);
}

int termios2_configurar(int fd, unsigned baudios) {
  termios2 t{};
  if (ioctl_reintentando(fd, TCGETS2, &t) < 0) return -1;
  // Input: BREAK and parity/framing errors marked in the stream, nothing translated.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                      IXOFF | IXANY | IUCLC | IMAXBEL);
  t.c_iflag |= PARMRK | INPCK;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  poner_baudios(t, baudios);
  if (ioctl_reintentando(fd, TCSETS2, &t) < 0) return -1;

  termios2 leido{};
  if (ioctl_reintentando(fd, TCGETS2, &leido) < 0) return -1;
  bool bien = (leido.c_iflag & (PARMRK | INPCK)) == (PARMRK | INPCK) &&
              (leido.c_iflag & (IGNBRK | BRKINT | IGNPAR)) == 0 && (leido.c_cflag & CSIZE) == CS8 &&
              (leido.c_cflag & (PARENB | CSTOPB | CRTSCTS)) == 0 && (leido.c_lflag & ICANON) == 0 &&
              baudios_aceptados(leido, baudios);
  if (!bien) {
    errno = EINVAL;
    return -1;
  }
  return 0;
}

int termios2_fijar_baudios(int fd, unsigned baudios) {
  termios2 t{};
  if (ioctl_reintentando(fd, TCGETS2, &t) < 0) return -1;
  poner_baudios(t, baudios);
  if (ioctl_reintentando(fd, TCSETSW2, &t) < 0) return -1;
  termios2 leido{};
  if (ioctl_reintentando(fd, TCGETS2, &leido) < 0) return -1;
  if (!baudios_aceptados(leido, baudios)) {
    errno = EINVAL;
    return -1;
  }
  return 0;
}

int termios2_vaciar(int fd) {
  int r;
  do r = ioctl(fd, TCFLSH, TCIOFLUSH);
  while (r < 0 && errno == EINTR);
  return r;
}

int termios2_leer_baudios(int fd, unsigned* baudios) {
  termios2 t{};
  if (ioctl_reintentando(fd, TCGETS2, &t) < 0) return -1;
  *baudios = t.c_ospeed;
  return 0;
}
