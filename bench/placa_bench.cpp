// What the simulated board costs while nothing happens on the line: the server
// program polling for a command, and the bootstrap firmware waiting for its start
// byte. Prints the CPU share of one core for each; the goal is under 5%.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "sim/linea_sim.h"
#include "sim/qmserver_imagen.h"

namespace {

struct receptor_mudo final : receptor_linea {
  void recibido(std::uint8_t) override {}
  void recibido_break() override {}
};

double cpu_proceso() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

void medir(const char* que, const std::string& opciones) {
  receptor_mudo receptor;
  std::string error;
  auto l = abrir_linea_sim(opciones, imagen_servidor.data(), receptor, error);
  if (!l) {
    std::printf("%s: %s\n", que, error.c_str());
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past the start-up
  double cpu0 = cpu_proceso();
  auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  double cpu = cpu_proceso() - cpu0;
  double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  l->cerrar();
  double parte = 100.0 * cpu / pared;
  std::printf("simulated board, %s: %.2f%% of a core, ratio %.2f to the 5%% goal (goal under 1)\n", que, parte,
              parte / 5.0);
}

}  // namespace

int main() {
  medir("server waiting for a command", "cargada");
  medir("bootstrap firmware waiting", "");
  return 0;
}
