// What the end-to-end tests share: a fixture that writes a robot program into a
// fresh folder, runs intvelko on it against the simulated board on COM1 with a
// trace, and reads back the screen and the board's register writes.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "apoyo/lector_traza.h"
#include "tests/terminal.h"

// The board initialisation that opens every run.
extern const std::vector<escritura> escrituras_iniciales;

// What the driver prints around a run.
constexpr const char* texto_ejecutando = "EJECUTANDO PROGRAMA........\n\n\r";
constexpr const char* texto_terminado = "\n\rPrograma terminado\n\n\r";
constexpr const char* texto_prompt = "Programa a ejecutar? (ENTER para finalizar): ";
constexpr const char* texto_fin = "\n\rFin del programa\n\n\r";

// What the start-up prints when it finds no board, or when the server download fails.
constexpr const char* texto_no_detectada = "Tarjeta VELKO no detectada en com1\n\r";
// What it prints when the simulated board on COM1 was refused for its options.
constexpr const char* texto_sim_rechazada = "La tarjeta simulada no ha podido arrancar en com1 por sus opciones\n\r";
inline const std::string texto_fallo_carga = "\n\rError en inicializacion de la tarjeta\n\r";

// `s` written `veces` times: the progress bar is made of repeated characters.
inline std::string repetir(const std::string& s, int veces) {
  std::string r;
  for (int k = 0; k < veces; ++k) r += s;
  return r;
}

// The progress bar as the download starts: sixteen light shades, the cursor taken back.
inline const std::string barra_vacia = repetir("\u2591", 16) + repetir("\b", 16);

// Whether this build runs under the thread sanitizer, which changes what some cases can
// observe (signals held back, the resident set growing with its own records).
#if defined(__SANITIZE_THREAD__)
constexpr bool bajo_tsan = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool bajo_tsan = true;
#else
constexpr bool bajo_tsan = false;
#endif
#else
constexpr bool bajo_tsan = false;
#endif

class prueba_velko : public ::testing::Test {
 protected:
  void SetUp() override;

  std::string ruta_traza() const;

  // COM1 is `sim:<opciones_sim>,traza=...`; the program is written to prog.vlk and
  // named on the command line unless `argumentos` says otherwise.
  void arrancar(const std::string& programa, const std::string& opciones_sim = "cargada",
                std::vector<std::string> argumentos = {"-com1", "prog.vlk"}, bool sin_color = false);

  // Answers the prompt on the screen, or the next one, with ENTER and waits for the end: true when the program
  // said goodbye and exited with status 0.
  bool terminar();

  std::vector<evento_traza> eventos() const { return leer_traza(ruta_traza()); }
  std::vector<escritura> escrituras_de_puertos() const { return escrituras_puertos(eventos()); }

  // The port writes after the initialisation of the first run; fails the test when
  // the run did not start with it.
  std::vector<escritura> escrituras_del_programa() const;

  // The stripped screen from the run's start to its end report.
  std::string salida_de_la_corrida() const;

  carpeta_temporal carpeta;
  terminal term;
};
