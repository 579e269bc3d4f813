// intvelko's session as another view of it sees it (the page): its phase, the program
// and the line of the statement being executed, the port bytes as the program last
// wrote and read them; and what that view may ask of it: a run, as if the name had
// been typed at the prompt, and the run's keys (stop, pause, go on, one statement).
// The driver keeps it; any thread may read it or ask.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "lang/ast.h"
#include "platform/tipos.h"

enum class fase_sesion : std::uint8_t { arranque, prompt, ejecutando, pausa, fin };
enum class orden_sesion : std::uint8_t { parar, pausa, seguir, paso };

struct foto_sesion {
  fase_sesion fase = fase_sesion::arranque;
  std::string programa;  // as typed or asked for; empty before the first
  num_linea linea = 0;   // of the statement being executed; 0 for none
  std::array<byte, 4> puertos{};
  bool entradas_leidas = false;
  std::uint64_t version = 0;  // changes with every change of the above
};

const char* nombre_fase(fase_sesion f);

// From the start of intvelko: the interpreter reports to the session. Before it,
// nothing is recorded and sesion_activa is false (velkocarga has no session).
void sesion_activar();
bool sesion_activa();

foto_sesion sesion_foto();
// Waits until the version differs from `version` or `plazo_ms` passes; the latest in `f`.
bool sesion_esperar(std::uint64_t& version, foto_sesion& f, int plazo_ms);

// Only while intvelko waits at its prompt and can be woken there; false otherwise.
bool sesion_pedir_ejecucion(const std::string& programa);
// Only while a program runs (or waits in it); false otherwise.
bool sesion_ordenar(orden_sesion o);

// The driver's side.
void sesion_fase(fase_sesion f);
void sesion_programa(const std::string& programa);
// A run asked for while at the prompt, taken once.
bool sesion_tomar_pedido(std::string& programa);
