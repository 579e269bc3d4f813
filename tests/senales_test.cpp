// SIGINT, SIGTERM, SIGHUP and SIGQUIT while a robot program runs and while the
// server is being downloaded: the program goes at once and leaves the terminal as it
// found it, in its own colour. Control-Z under a job-control shell: the terminal goes
// back to the shell while the program is stopped, and after fg the program takes
// its own mode back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "tests/fallos_apoyo.h"
#include "tests/velko_prueba.h"

namespace {

// Generous: under the sanitizers on a loaded machine an exit takes longer than it should.
constexpr auto plazo_salida = 3s;

enum class fase { corrida, carga };

struct caso_senal {
  const char* nombre;
  int senal;
  const char* tecla;  // the key typed on the terminal for it, or null for a kill
  fase cuando;
};
// Shown by name in test listings.
void PrintTo(const caso_senal& c, std::ostream* os) { *os << c.nombre; }

// A descriptor of our own on the program's terminal, to read its modes after the program has gone.
class terminal_ajena {
 public:
  explicit terminal_ajena(const std::string& ruta) : fd_(open(ruta.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~terminal_ajena() {
    if (fd_ >= 0) close(fd_);
  }
  terminal_ajena(const terminal_ajena&) = delete;
  terminal_ajena& operator=(const terminal_ajena&) = delete;
  bool abierta() const { return fd_ >= 0; }
  bool modos(termios& t) const { return tcgetattr(fd_, &t) == 0; }

 private:
  int fd_;
};

class senal : public prueba_velko, public ::testing::WithParamInterface<caso_senal> {};

TEST_P(senal, SaleEnSeguidaYDevuelveLaTerminal) {
  const caso_senal& c = GetParam();
  if (c.cuando == fase::corrida)
    arrancar("REPITE(0) {\nSALIDA(1,ON);\nESPERA(1);\n}\n", "cargada", {"-com1", "prog.vlk"});
  else
    arrancar("SALIDA(1,ON);\n", "", {"-com1", "prog.vlk"});

  // The program's terminal, opened while the program still holds it.
  ASSERT_TRUE(term.esperar("PUERTO: COM1\n\n\r")) << term.pantalla();
  terminal_ajena tty(terminal_de(term.pid()));
  ASSERT_TRUE(tty.abierta()) << std::strerror(errno);
  const termios antes = modos_de_partida();
  ASSERT_TRUE((antes.c_lflag & ICANON) && (antes.c_lflag & ECHO)) << "the terminal starts in canonical mode with echo";

  if (c.cuando == fase::corrida) {
    ASSERT_TRUE(term.esperar("Linea 3: ESPERA(1);\n\r")) << term.pantalla();
  } else {
    // The bar has started to fill: the download is under way.
    ASSERT_TRUE(term.esperar("0%     50%   100%\n\r")) << term.pantalla();
    ASSERT_TRUE(term.esperar("\u2588")) << term.pantalla();
  }
  termios durante{};
  ASSERT_TRUE(tty.modos(durante));
  // The keyboard is in key mode in every phase: restoring it is the handler's work, not a no-op.
  EXPECT_FALSE(durante.c_lflag & ICANON);
  EXPECT_FALSE(durante.c_lflag & ECHO);

  auto enviada = std::chrono::steady_clock::now();
  if (c.tecla != nullptr)
    term.escribir(c.tecla);
  else
    ASSERT_EQ(kill(term.pid(), c.senal), 0);
  auto estado = term.esperar_fin(plazo_salida);
  ASSERT_TRUE(estado.has_value()) << "still running " << plazo_salida.count() << " s after the signal\n" << term.pantalla();
  auto tardanza = std::chrono::steady_clock::now() - enviada;
  EXPECT_LT(tardanza, plazo_salida);
  // Killed by the signal, or an orderly exit: both are fine.
  EXPECT_TRUE(*estado == 128 + c.senal || *estado == 0) << *estado;

  termios despues{};
  ASSERT_TRUE(tty.modos(despues));
  EXPECT_TRUE(despues.c_lflag & ICANON);
  EXPECT_TRUE(despues.c_lflag & ECHO);
  EXPECT_EQ(despues.c_lflag, antes.c_lflag);
  EXPECT_EQ(despues.c_cc[VMIN], antes.c_cc[VMIN]);
  EXPECT_EQ(despues.c_cc[VTIME], antes.c_cc[VTIME]);
  // A colour was in use when the signal came (the bar's, or a trace's whose reset
  // had not gone out yet): the shell's prompt must not come back in it.
  EXPECT_EQ(ultimo_color(term.cruda()), "\033[0m");

  std::string p = term.pantalla();
  if (c.cuando == fase::carga) {
    EXPECT_EQ(p.find(" OK!!"), std::string::npos) << "the download was over before the signal: " << p;
    EXPECT_EQ(p.find("LEYENDO PROGRAMA"), std::string::npos) << p;
  }
  EXPECT_EQ(p.find("Programa terminado"), std::string::npos) << p;
}

INSTANTIATE_TEST_SUITE_P(
    Senales, senal,
    ::testing::Values(caso_senal{"sigint_en_la_corrida", SIGINT, nullptr, fase::corrida},
                      caso_senal{"sigterm_en_la_corrida", SIGTERM, nullptr, fase::corrida},
                      caso_senal{"sighup_en_la_corrida", SIGHUP, nullptr, fase::corrida},
                      caso_senal{"sigquit_en_la_corrida", SIGQUIT, nullptr, fase::corrida},
                      caso_senal{"control_c_en_la_corrida", SIGINT, "\x03", fase::corrida},
                      caso_senal{"control_barra_en_la_corrida", SIGQUIT, "\x1c", fase::corrida},
                      caso_senal{"sigint_en_la_carga", SIGINT, nullptr, fase::carga},
                      caso_senal{"sigterm_en_la_carga", SIGTERM, nullptr, fase::carga},
                      caso_senal{"sighup_en_la_carga", SIGHUP, nullptr, fase::carga},
                      caso_senal{"sigquit_en_la_carga", SIGQUIT, nullptr, fase::carga},
                      caso_senal{"control_c_en_la_carga", SIGINT, "\x03", fase::carga}),
    [](const auto& info) { return std::string(info.param.nombre); });

enum class fase_parada { corrida, prompt };

struct caso_control_z {
  const char* nombre;
  fase_parada cuando;
  arranque_en_terminal shell;
};
// Shown by name in test listings.
void PrintTo(const caso_control_z& c, std::ostream* os) { *os << c.nombre; }

class control_z : public prueba_velko, public ::testing::WithParamInterface<caso_control_z> {
 protected:
  void arrancar_como_trabajo(const std::string& programa, std::vector<std::string> argumentos) {
    carpeta.escribir("prog.vlk", programa);
    opciones_programa o;
    o.argumentos = std::move(argumentos);
    o.com[0] = "sim:cargada,traza=" + ruta_traza();
    o.arranque = GetParam().shell;
    ASSERT_TRUE(term.arrancar(o, carpeta.ruta())) << "the program did not start";
  }
};

bool en_modo_de_teclas(const termios& t) { return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO); }


TEST_P(control_z, SeDetieneSinLaTerminalYLaRecobraAlSeguir) {
  const caso_control_z& c = GetParam();
  // The thread sanitizer's runtime takes every signal itself and hands it on only when
  // the thread next enters a call it intercepts; at the prompt the program is blocked in
  // a read, so a Control-Z is handed on late or not at all: no race of the program's.
  if (bajo_tsan && c.cuando == fase_parada::prompt)
    GTEST_SKIP() << "under the thread sanitizer a stop signal at the blocking prompt read is deferred";
  if (c.cuando == fase_parada::corrida)
    arrancar_como_trabajo("REPITE(0) {\nSALIDA(1,ON);\nESPERA(1);\n}\n", {"-com1", "prog.vlk"});
  else
    arrancar_como_trabajo("SALIDA(1,ON);\n", {"-com1"});
  ASSERT_TRUE(term.esperar("PUERTO: COM1\n\n\r")) << term.pantalla();
  terminal_ajena tty(terminal_de(term.pid()));
  ASSERT_TRUE(tty.abierta()) << std::strerror(errno);
  const termios antes = modos_de_partida();
  ASSERT_TRUE(term.esperar(c.cuando == fase_parada::corrida ? "Linea 3: ESPERA(1);\n\r" : texto_prompt))
      << term.pantalla();

  term.escribir("\x1a");
  ASSERT_TRUE(term.esperar(trabajo_detenido)) << term.pantalla();
  termios parado{};
  ASSERT_TRUE(tty.modos(parado));
  // The terminal as the shell handed it over: canonical with echo, in its own colour.
  EXPECT_EQ(parado.c_lflag, antes.c_lflag);
  EXPECT_EQ(parado.c_cc[VMIN], antes.c_cc[VMIN]);
  std::string crudo = term.cruda();
  EXPECT_EQ(ultimo_color(crudo.substr(0, crudo.rfind(trabajo_detenido))), "\033[0m");
  // Stopped indeed: nothing more comes while the shell has the terminal.
  term.leer_durante(300ms);
  std::string mientras = term.cruda().substr(crudo.rfind(trabajo_detenido) + std::strlen(trabajo_detenido));
  EXPECT_EQ(mientras, "") << "the program went on while stopped";

  term.linea("fg");
  if (c.cuando == fase_parada::corrida) {
    // The run goes on in key mode: the next pass shows, and one space stops it.
    ASSERT_TRUE(term.esperar("Linea 3: ESPERA(1);\n\r")) << term.pantalla();
    termios siguiendo{};
    ASSERT_TRUE(tty.modos(siguiendo));
    EXPECT_TRUE(en_modo_de_teclas(siguiendo)) << std::hex << siguiendo.c_lflag;
    term.escribir(" ");
    ASSERT_TRUE(term.esperar(": Programa interrumpido por usuario\n\r")) << term.pantalla();
  } else {
    // The prompt still reads its line, with echo: the name typed runs.
    term.leer_durante(100ms);
    termios siguiendo{};
    ASSERT_TRUE(tty.modos(siguiendo));
    EXPECT_TRUE((siguiendo.c_lflag & ICANON) && (siguiendo.c_lflag & ECHO)) << std::hex << siguiendo.c_lflag;
    term.linea("prog.vlk");
    ASSERT_TRUE(term.esperar("prog.vlk\nLEYENDO PROGRAMA: prog.vlk\n\r")) << term.pantalla();
    ASSERT_TRUE(term.esperar(texto_terminado)) << term.pantalla();
  }
  EXPECT_TRUE(terminar()) << term.pantalla();
  termios despues{};
  ASSERT_TRUE(tty.modos(despues));
  EXPECT_EQ(despues.c_lflag, antes.c_lflag);
}

INSTANTIATE_TEST_SUITE_P(
    Senales, control_z,
    ::testing::Values(
        caso_control_z{"en_la_corrida_sin_tocar_modos", fase_parada::corrida, arranque_en_terminal::trabajo_sin_tocar_modos},
        caso_control_z{"en_la_corrida_con_modos_del_shell", fase_parada::corrida,
                       arranque_en_terminal::trabajo_con_modos_propios},
        caso_control_z{"en_el_prompt_sin_tocar_modos", fase_parada::prompt, arranque_en_terminal::trabajo_sin_tocar_modos},
        caso_control_z{"en_el_prompt_con_modos_del_shell", fase_parada::prompt,
                       arranque_en_terminal::trabajo_con_modos_propios}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
