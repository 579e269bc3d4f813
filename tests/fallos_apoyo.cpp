#include "tests/fallos_apoyo.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#ifndef INTVELKO_BIN
#error "INTVELKO_BIN names the program under test"
#endif


placa_pty::placa_pty() {
  if (!par_.listo()) return;
  fcntl(par_.maestro(), F_SETFL, fcntl(par_.maestro(), F_GETFL) | O_NONBLOCK);
  parar_ = eventfd(0, EFD_CLOEXEC);
}

placa_pty::~placa_pty() {
  desconectar();
  if (parar_ >= 0) close(parar_);
}

void placa_pty::empezar() {
  if (!lista() || hilo_.joinable()) return;
  hilo_ = std::thread([this] { servir(); });
}

void placa_pty::desconectar() {
  if (hilo_.joinable()) {
    std::uint64_t uno = 1;
    while (write(parar_, &uno, sizeof uno) < 0 && errno == EINTR) {
    }
    hilo_.join();
  }
  par_.cerrar_maestro();
}

bool placa_pty::esperar_escrituras(unsigned n, std::chrono::milliseconds plazo) const {
  auto fin = std::chrono::steady_clock::now() + plazo;
  while (escrituras_ < n) {
    if (std::chrono::steady_clock::now() >= fin) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

int placa_pty::pendientes() const {
  int n = 0;
  if (par_.maestro() < 0 || ioctl(par_.maestro(), FIONREAD, &n) < 0) return -1;
  return n;
}

void placa_pty::servir() {
  enum class fase { orden, cabecera, datos } f = fase::orden;
  std::uint8_t orden = 0;
  unsigned cabecera = 0;
  std::uint8_t cab[4] = {};
  unsigned quedan = 0;
  auto responder = [this](const std::uint8_t* b, std::size_t n) {
    while (write(par_.maestro(), b, n) < 0 && errno == EINTR) {
    }
  };
  // Bytes held back to go out at a later moment, while the commands in between are served.
  std::vector<std::uint8_t> diferidos;
  std::chrono::steady_clock::time_point cuando_diferidos;
  for (;;) {
    if (!diferidos.empty() && std::chrono::steady_clock::now() >= cuando_diferidos) {
      responder(diferidos.data(), diferidos.size());
      diferidos.clear();
    }
    if (atascada_) {
      // Nothing is read any more; a burst of alive answers every millisecond or so.
      pollfd p{parar_, POLLIN, 0};
      if (poll(&p, 1, 1) > 0) return;
      std::uint8_t j[16];
      std::fill(std::begin(j), std::end(j), std::uint8_t{0x4A});
      responder(j, sizeof j);
      continue;
    }
    pollfd p[2] = {{par_.maestro(), POLLIN, 0}, {parar_, POLLIN, 0}};
    int espera = 50;
    if (!diferidos.empty()) {
      auto falta = std::chrono::ceil<std::chrono::milliseconds>(cuando_diferidos - std::chrono::steady_clock::now());
      espera = static_cast<int>(std::clamp<long long>(falta.count(), 0, espera));
    }
    int r = poll(p, 2, espera);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || p[1].revents) return;
    if (!(p[0].revents & POLLIN)) {
      // Nobody holds the slave yet (or any more): the master only reports a hang-up.
      if (p[0].revents & POLLHUP) usleep(10000);
      continue;
    }
    std::uint8_t buf[256];
    ssize_t n = read(par_.maestro(), buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno != EAGAIN && errno != EINTR) usleep(10000);
      continue;
    }
    for (ssize_t k = 0; k < n; ++k) {
      std::uint8_t c = buf[k];
      switch (f) {
        case fase::orden:
          if (c == 0x44) {
            std::uint8_t j = 0x4A;
            responder(&j, 1);
            ++consultas_;
          } else if (c == 0x41 || c == 0x42) {
            orden = c;
            f = fase::cabecera;
            cabecera = 0;
          }
          break;
        case fase::cabecera:
          cab[cabecera++] = c;
          if (cabecera < 4) break;
          quedan = cab[2] | (cab[3] << 8);
          f = fase::orden;
          if (orden == 0x42) {
            ++escrituras_;
            if (quedan > 0) f = fase::datos;
          } else {
            ++lecturas_;
            unsigned perdidas = lecturas_perdidas_;
            if (perdidas > 0) {
              lecturas_perdidas_ = perdidas - 1;
              break;
            }
            std::uint16_t dir = static_cast<std::uint16_t>(cab[0] | (cab[1] << 8));
            std::vector<std::uint8_t> respuesta;
            for (unsigned i = 0; i < quedan; ++i)
              respuesta.push_back(static_cast<std::uint16_t>(dir + i) == 0x1003 ? entradas_.load() : std::uint8_t{0});
            unsigned de_mas = lecturas_con_byte_de_mas_;
            if (de_mas > 0) {
              lecturas_con_byte_de_mas_ = de_mas - 1;
              const bool detras = detras_;
              respuesta.insert(detras ? respuesta.end() : respuesta.begin(), byte_de_mas_.load());
              if (unsigned ms = separacion_ms_; ms > 0) {
                // The stray byte ahead and the reply later, or the reply and the stray byte later.
                auto resto = detras ? respuesta.end() - 1 : respuesta.begin() + 1;
                diferidos.assign(resto, respuesta.end());
                respuesta.erase(resto, respuesta.end());
                cuando_diferidos = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
              }
            }
            responder(respuesta.data(), respuesta.size());
          }
          break;
        case fase::datos:
          if (--quedan == 0) f = fase::orden;
          break;
      }
    }
  }
}

std::optional<std::chrono::milliseconds> tiempo_cpu(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string linea;
  if (!std::getline(f, linea)) return std::nullopt;
  // The command name may hold spaces and parentheses: fields count from the last ')'.
  std::size_t p = linea.rfind(')');
  if (p == std::string::npos) return std::nullopt;
  std::istringstream campos(linea.substr(p + 1));
  std::string campo;
  unsigned long utime = 0, stime = 0;
  // Field 3 (state) comes first after the name; utime and stime are fields 14 and 15.
  for (int n = 3; n <= 15 && campos >> campo; ++n) {
    if (n == 14) utime = std::stoul(campo);
    if (n == 15) stime = std::stoul(campo);
  }
  if (!campos) return std::nullopt;
  long hz = sysconf(_SC_CLK_TCK);
  if (hz <= 0) return std::nullopt;
  return std::chrono::milliseconds((utime + stime) * 1000 / static_cast<unsigned long>(hz));
}

std::optional<long> memoria_residente_kib(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string linea;
  while (std::getline(f, linea)) {
    if (linea.rfind("VmRSS:", 0) == 0) return std::strtol(linea.c_str() + 6, nullptr, 10);
  }
  return std::nullopt;
}

std::string terminal_de(pid_t pid) {
  char destino[PATH_MAX];
  std::string enlace = "/proc/" + std::to_string(pid) + "/fd/0";
  ssize_t n = readlink(enlace.c_str(), destino, sizeof destino - 1);
  if (n <= 0) return {};
  return std::string(destino, static_cast<std::size_t>(n));
}

std::string espera_del_hilo_principal(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/wchan");
  std::string w;
  std::getline(f, w);
  return w == "0" ? std::string() : w;
}

std::size_t veces(std::string_view texto, std::string_view buscado) {
  std::size_t n = 0;
  if (buscado.empty()) return 0;
  for (std::size_t p = texto.find(buscado); p != std::string_view::npos; p = texto.find(buscado, p + buscado.size())) ++n;
  return n;
}

proceso_sin_terminal::~proceso_sin_terminal() {
  if (entrada_ >= 0) close(entrada_);
}

bool proceso_sin_terminal::arrancar(const opciones_sin_terminal& o, const std::filesystem::path& carpeta) {
  std::vector<std::string> argumentos;
  std::vector<char*> argv = argv_programa(o.argumentos, argumentos);
  std::vector<std::string> entorno = entorno_programa(o.com, false);
  std::vector<char*> envp = punteros(entorno);
  std::string dir = carpeta.string();
  const std::string programa = o.programa.empty() ? std::string(INTVELKO_BIN) : o.programa;

  int hacia_hijo[2] = {-1, -1};
  int desde_hijo[2];
  if (o.entrada == entrada_hijo::tuberia && pipe2(hacia_hijo, O_CLOEXEC) != 0) return false;
  if (pipe2(desde_hijo, O_CLOEXEC) != 0) return false;
  int nulo = o.entrada == entrada_hijo::dev_null ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
  // A write to a program that has already gone must fail here, not kill the test.
  signal(SIGPIPE, SIG_IGN);

  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    setsid();  // away from whatever terminal runs the tests
    signal(SIGPIPE, SIG_DFL);  // an ignored signal would stay ignored across exec
    int en = o.entrada == entrada_hijo::tuberia ? hacia_hijo[0] : nulo;
    if (dup2(en, STDIN_FILENO) < 0 || dup2(desde_hijo[1], STDOUT_FILENO) < 0 || dup2(desde_hijo[1], STDERR_FILENO) < 0)
      _exit(125);
    if (o.grupo && (setgroups(0, nullptr) != 0 || setgid(*o.grupo) != 0)) _exit(124);
    if (o.usuario && setuid(*o.usuario) != 0) _exit(124);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(programa.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (nulo >= 0) close(nulo);
  if (hacia_hijo[0] >= 0) close(hacia_hijo[0]);
  close(desde_hijo[1]);
  entrada_ = hacia_hijo[1];
  extremo_ = desde_hijo[0];
  fcntl(extremo_, F_SETFL, fcntl(extremo_, F_GETFL) | O_NONBLOCK);
  return true;
}

namespace {

// Whether `usuario` can enter `carpeta` and run `programa`: the errno of the first
// step that fails, from a child that has become that user; 0 when both work.
int alcance_del_usuario(const std::string& carpeta, const std::string& programa, uid_t usuario, gid_t grupo) {
  pid_t pid = fork();
  if (pid < 0) return errno;
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(grupo) != 0 || setuid(usuario) != 0) _exit(errno & 0x7F);
    if (chdir(carpeta.c_str()) != 0 || access(programa.c_str(), X_OK) != 0) _exit(errno & 0x7F);
    _exit(0);
  }
  int estado = 0;
  while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : ECHILD;
}

}  // namespace

std::string copia_para_usuario(const std::filesystem::path& carpeta, uid_t usuario, gid_t grupo,
                               std::string& programa) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path copia = carpeta / "intvelko";
  fs::copy_file(INTVELKO_BIN, copia, fs::copy_options::overwrite_existing, ec);
  if (ec) return "cannot copy " + std::string(INTVELKO_BIN) + ": " + ec.message();
  const auto abierta = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                       fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(copia, abierta, ec);
  if (!ec) fs::permissions(carpeta, abierta, ec);
  if (ec) return "cannot open " + carpeta.string() + " to other users: " + ec.message();
  if (int e = alcance_del_usuario(carpeta.string(), copia.string(), usuario, grupo))
    return "user " + std::to_string(usuario) + " cannot run " + copia.string() + ": " + std::strerror(e) +
           " (a folder above it is closed to other users)";
  programa = copia.string();
  return {};
}

void proceso_sin_terminal::escribir(std::string_view texto) {
  std::size_t hecho = 0;
  while (entrada_ >= 0 && hecho < texto.size()) {
    ssize_t n = write(entrada_, texto.data() + hecho, texto.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    hecho += static_cast<std::size_t>(n);
  }
}

void proceso_sin_terminal::cerrar_entrada() {
  if (entrada_ >= 0) close(entrada_);
  entrada_ = -1;
}


::testing::AssertionResult corrida_pty::arrancar(const std::string& programa, std::vector<std::string> argumentos,
                                                 std::vector<std::string> entorno) {
  if (!placa.lista()) return ::testing::AssertionFailure() << "no pseudo-terminal for the board: " << std::strerror(errno);
  if (carpeta.ruta().empty()) return ::testing::AssertionFailure() << "no temporary folder";
  carpeta.escribir("prog.vlk", programa);
  placa.empezar();
  opciones_programa o;
  o.argumentos = std::move(argumentos);
  o.com[0] = placa.ruta();
  o.sin_color = true;
  o.entorno = std::move(entorno);
  if (!term.arrancar(o, carpeta.ruta())) return ::testing::AssertionFailure() << "intvelko did not start";
  return ::testing::AssertionSuccess();
}
