#include "sim/traza.h"
#include "platform/ruta.h"

#include <cerrno>
#include <cstring>

bool traza_abrir(traza& tr, const std::string& ruta, std::string& error) {
  // Binary: a line ends in "\n" on every system.
  tr.f.reset(abrir_fichero(ruta, "wb"));
  if (!tr.f) {
    error = "sim: no se puede crear la traza " + ruta + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

static void escribir(traza* tr, instante t, const char* ev, const char* resto) {
  if (!tr || !tr->f) return;
  std::fprintf(tr->f.get(), "{\"t\": %.6f, \"ev\": \"%s\"%s}\n", static_cast<double>(t) / 1e9, ev, resto);
  std::fflush(tr->f.get());
}

void traza_evento(traza* tr, instante t, const char* ev) { escribir(tr, t, ev, ""); }

// Each record is formatted only when there is a file to write it to.
static bool abierta(const traza* tr) { return tr && tr->f; }

void traza_valor(traza* tr, instante t, const char* ev, unsigned val) {
  if (!abierta(tr)) return;
  char resto[32];
  std::snprintf(resto, sizeof resto, ", \"val\": %u", val);
  escribir(tr, t, ev, resto);
}

void traza_direccion(traza* tr, instante t, const char* ev, unsigned addr, unsigned val) {
  if (!abierta(tr)) return;
  char resto[48];
  std::snprintf(resto, sizeof resto, ", \"addr\": %u, \"val\": %u", addr, val);
  escribir(tr, t, ev, resto);
}

void traza_numero(traza* tr, instante t, const char* ev, double val) {
  char resto[48];
  std::snprintf(resto, sizeof resto, ", \"val\": %g", val);
  escribir(tr, t, ev, resto);
}

void traza_palabra(traza* tr, instante t, const char* ev, const char* val) {
  char resto[48];
  std::snprintf(resto, sizeof resto, ", \"val\": \"%.32s\"", val);
  escribir(tr, t, ev, resto);
}

void traza_numerado(traza* tr, instante t, const char* ev, int n) {
  char resto[32];
  std::snprintf(resto, sizeof resto, ", \"n\": %d", n);
  escribir(tr, t, ev, resto);
}

void traza_pose(traza* tr, instante t, const char* ev, int n, double x, double y, double rumbo) {
  if (!abierta(tr)) return;
  char resto[128];
  char numero[24] = "";
  if (n > 0) std::snprintf(numero, sizeof numero, ", \"n\": %d", n);
  std::snprintf(resto, sizeof resto, "%s, \"x\": %.2f, \"y\": %.2f, \"rumbo\": %.2f", numero, x, y, rumbo);
  escribir(tr, t, ev, resto);
}
