#include "platform/linea_termios.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "apoyo/par_pty.h"
#include "platform/termios2.h"

namespace {

using namespace std::chrono_literals;

constexpr int brk = -1;

struct receptor_espera final : receptor_linea {
  std::mutex m;
  std::condition_variable cv;
  std::vector<int> eventos;
  void recibido(std::uint8_t c) override { poner(c); }
  void recibido_break() override { poner(brk); }
  void poner(int e) {
    std::lock_guard<std::mutex> l(m);
    eventos.push_back(e);
    cv.notify_all();
  }
  std::vector<int> esperar(std::size_t n) {
    std::unique_lock<std::mutex> l(m);
    cv.wait_for(l, 5s, [&] { return eventos.size() >= n; });
    return eventos;
  }
};

// Standard output into a file for the length of a test, to read what the line printed.
class captura_salida {
 public:
  captura_salida() {
    char nombre[] = "/tmp/intvelko_salidaXXXXXX";
    fd_ = mkstemp(nombre);
    unlink(nombre);
    fflush(stdout);
    antes_ = dup(STDOUT_FILENO);
    dup2(fd_, STDOUT_FILENO);
  }
  ~captura_salida() {
    fflush(stdout);
    dup2(antes_, STDOUT_FILENO);
    close(antes_);
    close(fd_);
  }
  std::string texto() {
    fflush(stdout);
    std::string s;
    char b[512];
    ssize_t k;
    off_t pos = 0;
    while ((k = pread(fd_, b, sizeof b, pos)) > 0) {
      s.append(b, static_cast<std::size_t>(k));
      pos += k;
    }
    return s;
  }
  // Waits until something was printed, at most `plazo`.
  std::string esperar(std::chrono::milliseconds plazo) {
    auto fin = std::chrono::steady_clock::now() + plazo;
    std::string s;
    while ((s = texto()).empty() && std::chrono::steady_clock::now() < fin) std::this_thread::sleep_for(10ms);
    return s;
  }

 private:
  int fd_ = -1;
  int antes_ = -1;
};

std::size_t veces(const std::string& texto, const std::string& parte) {
  std::size_t n = 0;
  for (auto p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
  return n;
}

TEST(LineaTermios, LlevaCadaValorDeByteEnAmbosSentidos) {
  par_pty pty;
  ASSERT_TRUE(pty.listo());
  receptor_espera r;
  std::string error;
  auto l = abrir_linea_termios(pty.ruta_esclavo(), r, error);
  ASSERT_TRUE(l) << error;

  std::string todos;
  for (int i = 0; i < 256; ++i) todos.push_back(static_cast<char>(i));
  // What looks like a BREAK mark, received as data, stays data.
  const std::string marca("\xFF\x00\x00\xFF\xFF", 5);
  ASSERT_TRUE(pty.escribir(todos));
  ASSERT_TRUE(pty.escribir(marca));
  std::vector<int> esperado;
  for (char c : todos + marca) esperado.push_back(static_cast<std::uint8_t>(c));
  EXPECT_EQ(r.esperar(esperado.size()), esperado);

  for (char c : todos) l->enviar(static_cast<std::uint8_t>(c));
  EXPECT_EQ(pty.leer(todos.size()), todos) << "sent bytes go out raw, 0xFF unescaped";
  EXPECT_EQ(l->listo_enviar(), 1);
  l->cerrar();
  l->cerrar();
}

TEST(LineaTermios, LosRitmosSeTomanSinQueja) {
  par_pty pty;
  ASSERT_TRUE(pty.listo());
  int fd = open(pty.ruta_esclavo().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  for (unsigned baudios : {1200u, 7680u, 9600u}) {
    SCOPED_TRACE(baudios);
    if (termios2_configurar(fd, baudios) < 0) {
      close(fd);
      GTEST_SKIP() << "this pseudo-terminal refuses a rate of " << baudios << ": " << std::strerror(errno);
    }
    unsigned leida = 0;
    ASSERT_EQ(termios2_leer_baudios(fd, &leida), 0);
    EXPECT_EQ(leida, baudios);
    ASSERT_EQ(termios2_fijar_baudios(fd, 1200), 0);
    ASSERT_EQ(termios2_leer_baudios(fd, &leida), 0);
    EXPECT_EQ(leida, 1200u);
  }
  close(fd);

  receptor_espera r;
  std::string error;
  captura_salida salida;
  auto l = abrir_linea_termios(pty.ruta_esclavo(), r, error);
  ASSERT_TRUE(l) << error;
  for (unsigned baudios : {7680u, 9600u, 1200u}) l->fijar_baudios(baudios);
  l->cerrar();
  EXPECT_EQ(salida.texto(), "");
}

TEST(LineaTermios, CerrarDevuelveLosAjustes) {
  par_pty pty;
  ASSERT_TRUE(pty.listo());
  int fd = open(pty.ruta_esclavo().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios antes{};
  ASSERT_EQ(tcgetattr(fd, &antes), 0);
  ASSERT_TRUE(antes.c_lflag & ICANON) << "a fresh pseudo-terminal starts canonical";
  receptor_espera r;
  std::string error;
  auto l = abrir_linea_termios(pty.ruta_esclavo(), r, error);
  ASSERT_TRUE(l) << error;
  termios durante{};
  ASSERT_EQ(tcgetattr(fd, &durante), 0);
  EXPECT_FALSE(durante.c_lflag & (ICANON | ECHO));
  EXPECT_TRUE(durante.c_iflag & PARMRK);
  EXPECT_TRUE(durante.c_iflag & INPCK);
  EXPECT_FALSE(durante.c_iflag & (IGNBRK | BRKINT | IGNPAR | IXON));
  EXPECT_EQ(durante.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
  l->cerrar();
  termios despues{};
  ASSERT_EQ(tcgetattr(fd, &despues), 0);
  EXPECT_EQ(despues.c_iflag, antes.c_iflag);
  EXPECT_EQ(despues.c_oflag, antes.c_oflag);
  EXPECT_EQ(despues.c_cflag, antes.c_cflag);
  EXPECT_EQ(despues.c_lflag, antes.c_lflag);
  close(fd);
}

TEST(LineaTermios, RechazaLoQueNoPuedeAbrirConUnMotivo) {
  par_pty pty;
  ASSERT_TRUE(pty.listo());
  receptor_espera r;
  std::string error;
  auto primera = abrir_linea_termios(pty.ruta_esclavo(), r, error);
  ASSERT_TRUE(primera) << error;

  const struct {
    std::string ruta;
    const char* motivo;
  } casos[] = {
      {"/nonexistent/ttyUSB9", "No such file or directory"},
      {"/dev/null", "no es un puerto serie"},
      {pty.ruta_esclavo(), "en uso"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ruta);
    error.clear();
    EXPECT_FALSE(abrir_linea_termios(c.ruta, r, error));
    EXPECT_NE(error.find(c.ruta), std::string::npos) << error;
    EXPECT_NE(error.find(c.motivo), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
  }
  primera->cerrar();
  EXPECT_TRUE(abrir_linea_termios(pty.ruta_esclavo(), r, error)) << "closing releases the device: " << error;
}

TEST(LineaTermios, UnDispositivoPerdidoAbiertoCallaLaLineaUnaVez) {
  par_pty pty;
  ASSERT_TRUE(pty.listo());
  receptor_espera r;
  std::string error;
  captura_salida salida;
  auto l = abrir_linea_termios(pty.ruta_esclavo(), r, error);
  ASSERT_TRUE(l) << error;
  ASSERT_TRUE(pty.escribir("\x41"));
  EXPECT_EQ(r.esperar(1), std::vector<int>{0x41});
  pty.cerrar_maestro();
  std::string texto = salida.esperar(5s);
  auto inicio = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) l->enviar(0x44);
  l->fijar_baudios(7680);
  l->dtr(true);
  EXPECT_EQ(l->listo_enviar(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 1s) << "a lost device does not block the sender";
  std::this_thread::sleep_for(100ms);
  l->cerrar();
  texto = salida.texto();
  EXPECT_EQ(veces(texto, "Se ha perdido el puerto " + pty.ruta_esclavo()), 1u) << texto;
  EXPECT_EQ(veces(texto, "\n\r"), 1u) << texto;
  EXPECT_EQ(r.esperar(1).size(), 1u);
}

// A far end that stops reading: the kernel's queue fills and the device takes no
// more. The sender waits what the queue needs, then gives the port up as lost, once,
// and nothing the far end sends afterwards is taken for an answer.
TEST(LineaTermios, UnDispositivoQueDejaDeTomarSalidaSePierdeASuTiempo) {
  par_pty pty;
  ASSERT_TRUE(pty.listo());
  receptor_espera r;
  std::string error;
  captura_salida salida;
  auto l = abrir_linea_termios(pty.ruta_esclavo(), r, error);
  ASSERT_TRUE(l) << error;

  std::atomic<bool> hecho{false};
  std::chrono::steady_clock::duration bloqueado{};
  std::thread emisor([&] {
    // Far more than any pseudo-terminal holds; each byte timed, to find the one that waited.
    for (int i = 0; i < 200000; ++i) {
      auto t = std::chrono::steady_clock::now();
      l->enviar(0x42);
      bloqueado = std::max(bloqueado, std::chrono::steady_clock::now() - t);
    }
    hecho = true;
  });
  auto fin = std::chrono::steady_clock::now() + 30s;
  while (!hecho && std::chrono::steady_clock::now() < fin) std::this_thread::sleep_for(10ms);
  bool termino = hecho;
  // A sender stuck for good is set free by hanging up, so that the test can end.
  if (!termino) pty.cerrar_maestro();
  emisor.join();
  ASSERT_TRUE(termino) << "the sender still waits 30 s after the device stopped reading";
  EXPECT_GE(bloqueado, 900ms) << "given up without waiting for the device";

  ASSERT_TRUE(pty.escribir("\x4A"));
  std::this_thread::sleep_for(100ms);
  l->fijar_baudios(7680);
  l->cerrar();
  std::string texto = salida.texto();
  EXPECT_EQ(veces(texto, "Se ha perdido el puerto " + pty.ruta_esclavo() + ": el dispositivo no acepta más datos\n\r"), 1u)
      << texto;
  EXPECT_EQ(veces(texto, "\n\r"), 1u) << texto;
  EXPECT_TRUE(r.eventos.empty()) << "a byte from a lost device was delivered";
}

}  // namespace
