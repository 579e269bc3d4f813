// What the board panel costs the program: the statement rate of a run of SALIDA
// statements and the CPU share while an ESPERA waits, on the simulated board
// without the panel and with the panel open in a headless Chromium, side by side in
// one run, where the goal is no measurable difference (each ratio 0.98 or better);
// and how soon a port write shows on the panel's stream (at most 50 ms).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "bench/medida.h"
#include "driver/serie_puerto.h"
#include "interp/int.h"
#include "lang/ast.h"
#include "link/qmclient.h"
#include "link/serie.h"
#include "pagina/panel.h"
#include "sim/linea_sim.h"
#include "sim/qmserver_imagen.h"

namespace {

// Connections in ESTABLISHED state to the local TCP port `puerto`, from /proc/net/tcp.
int conexiones(int puerto) {
  std::ifstream f("/proc/net/tcp");
  std::string linea;
  std::getline(f, linea);
  int n = 0;
  while (std::getline(f, linea)) {
    std::istringstream in(linea);
    std::string sl, local, remota, estado;
    in >> sl >> local >> remota >> estado;
    if (estado == "01" && std::stoi(local.substr(local.find(':') + 1), nullptr, 16) == puerto) ++n;
  }
  return n;
}

// Headless Chromium showing `url`, until `cerrar`.
struct navegador {
  pid_t pid = -1;
  std::filesystem::path perfil;

  bool abrir(const std::string& url) {
    char plantilla[] = "/tmp/panel_bench_XXXXXX";
    if (!mkdtemp(plantilla)) return false;
    perfil = plantilla;
    std::string datos = "--user-data-dir=" + perfil.string();
    pid = fork();
    if (pid == 0) {
      int nulo = open("/dev/null", O_RDWR);
      dup2(nulo, STDOUT_FILENO);
      dup2(nulo, STDERR_FILENO);
      const char* sandbox = geteuid() == 0 ? "--no-sandbox" : "--disable-dev-shm-usage";
      execlp("chromium", "chromium", "--headless", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync", datos.c_str(),
             sandbox, url.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid > 0;
  }
  void cerrar() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::error_code e;
    std::filesystem::remove_all(perfil, e);
  }
};

struct cifras {
  double ritmo = 0;  // SALIDA statements a second
  double cpu = 0;    // share of one core while ESPERA waits, in %
  bool bien = false;
};

cifras medir(const char* ajuste, bool con_navegador, int pasadas, int decimas) {
  cifras c;
  std::string registro = std::filesystem::temp_directory_path() / "panel_bench_salida.txt";
  setenv("INTVELKO_COM1", ajuste, 1);
  {
    salida_a_fichero s(registro);
    abrir_puerto_serie(1);
    baudios(9600);
  }
  navegador nav;
  if (con_navegador) {
    std::ifstream f(registro);
    std::string texto((std::istreambuf_iterator<char>(f)), {});
    std::smatch m;
    if (!std::regex_search(texto, m, std::regex("(http://127\\.0\\.0\\.1:([0-9]+)/\\?t=[0-9a-f]+)")) ||
        !nav.abrir(m[1])) {
      std::fprintf(stderr, "no panel to open: %s\n", texto.c_str());
      cerrar_puerto_serie();
      return c;
    }
    // Measured only once the page holds its stream open.
    int puerto = std::stoi(m[2]);
    for (int i = 0; i < 300 && conexiones(puerto) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (conexiones(puerto) == 0) {
      std::fprintf(stderr, "the browser never connected to the panel\n");
      nav.cerrar();
      cerrar_puerto_serie();
      return c;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (check_conexion()) {
    programa_salidas p(static_cast<std::int16_t>(pasadas));
    sesp espera{static_cast<std::int16_t>(decimas), 1};
    sentencias nodo{s_espera, &espera, nullptr};
    salida_a_fichero s("/dev/null");
    timespec t0 = reloj_de(CLOCK_MONOTONIC);
    bool ok = interpreta_ast(&p.raiz);
    timespec t1 = reloj_de(CLOCK_MONOTONIC);
    timespec c0 = reloj_de(CLOCK_PROCESS_CPUTIME_ID);
    ok = interpreta_ast(&nodo) && ok;
    timespec c2 = reloj_de(CLOCK_PROCESS_CPUTIME_ID);
    timespec t2 = reloj_de(CLOCK_MONOTONIC);
    c.ritmo = 2.0 * pasadas / segundos(t0, t1);
    c.cpu = 100.0 * segundos(c0, c2) / segundos(t1, t2);
    c.bien = ok;
  }
  nav.cerrar();
  cerrar_puerto_serie();
  return c;
}

struct receptor_mudo final : receptor_linea {
  void recibido(std::uint8_t) override {}
  void recibido_break() override {}
};

// From the end of a port write's last byte on the line to its state on the stream,
// over `veces` writes; the 95th percentile in ms, or a negative value on failure.
double latencia(int veces) {
  receptor_mudo rx;
  std::string error, aviso;
  panel_servir_placas_simuladas();
  auto l = abrir_linea_sim("cargada,panel", imagen_servidor.data(), rx, error, &aviso);
  std::size_t dos_puntos = aviso.find(':', aviso.find("127.0.0.1"));
  std::size_t barra = aviso.find("/?t=");
  if (!l || dos_puntos == std::string::npos || barra == std::string::npos) return -1;
  l->fijar_baudios(9600);
  int puerto = std::stoi(aviso.substr(dos_puntos + 1, barra - dos_puntos - 1));
  std::string ruta = "/estado" + aviso.substr(barra + 1);

  std::mutex m;
  std::condition_variable cv;
  std::string visto;
  std::atomic<bool> fin{false};
  std::thread cliente([&] {
    httplib::Client c("127.0.0.1", puerto);
    c.Get(ruta.c_str(), [&](const char* d, std::size_t n) {
      std::lock_guard lk(m);
      visto.append(d, n);
      cv.notify_all();
      return !fin;
    });
  });
  auto palabra = [&](std::uint16_t v) {
    l->enviar(static_cast<std::uint8_t>(v & 0xFF));
    l->enviar(static_cast<std::uint8_t>(v >> 8));
  };
  std::vector<double> ms;
  for (int i = 0; i < veces; ++i) {
    const std::uint8_t valor = i % 2 ? 0x03 : 0x01;  // motor 1 right, then left
    const std::string espera = i % 2 ? "[\"derecha\"" : "[\"izquierda\"";
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    std::unique_lock lk(m);
    visto.clear();
    lk.unlock();
    l->enviar('B');
    palabra(0x1004);
    palabra(1);
    l->enviar(valor);
    // enviar returns as the byte starts; its frame ends 10 bits later.
    auto t0 = std::chrono::steady_clock::now() + std::chrono::microseconds(1042);
    lk.lock();
    if (!cv.wait_for(lk, std::chrono::seconds(2), [&] { return visto.find(espera) != std::string::npos; })) break;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  fin = true;
  l->cerrar();
  cliente.join();
  if (ms.size() != static_cast<std::size_t>(veces)) return -1;
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() * 95 / 100];
}

}  // namespace

int main(int argc, char** argv) {
  int pasadas = argc > 1 ? std::atoi(argv[1]) : 250;
  int decimas = argc > 2 ? std::atoi(argv[2]) : 50;
  // The boards opened below serve their page from this process, as intvelko's do.
  panel_servir_placas_simuladas();
  // Never a real device: COM1 is the simulated board with the server already running.
  cifras sin = medir("sim:cargada", false, pasadas, decimas);
  cifras con = medir("sim:cargada,panel", true, pasadas, decimas);
  if (!sin.bien || !con.bien) {
    std::printf("board panel: not measured (a run failed)\n");
    return 1;
  }
  std::printf("board panel open in a browser, SALIDA statements: %.1f a second against %.1f without, ratio %.3f (goal 0.98 or better)\n",
              con.ritmo, sin.ritmo, con.ritmo / sin.ritmo);
  // Shares of a core left to the rest of the machine while the run waits.
  std::printf("board panel open in a browser, CPU while an ESPERA waits: %.3f%% of a core against %.3f%% without, "
              "ratio %.3f of the core left free (goal 0.98 or better)\n",
              con.cpu, sin.cpu, (100.0 - con.cpu) / (100.0 - sin.cpu));
  double p95 = latencia(40);
  if (p95 < 0) {
    std::printf("board panel, a pin change to the page: not measured\n");
    return 1;
  }
  std::printf("board panel, a port write to its state on the stream: %.1f ms at the 95th percentile, ratio %.2f to the "
              "50 ms limit (goal at most 1)\n",
              p95, p95 / 50.0);
  return 0;
}
