// SIGINT, SIGTERM and SIGHUP while a robot program runs and while the server is
// being downloaded: the program goes at once and leaves the terminal as it found it.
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
  bool por_teclado;  // Control-C typed on the terminal instead of a kill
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
    arrancar("REPITE(0) {\nSALIDA(1,ON);\nESPERA(1);\n}\n", "cargada", {"-com1", "prog.vlk"}, true);
  else
    arrancar("SALIDA(1,ON);\n", "", {"-com1", "prog.vlk"}, true);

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
  if (c.por_teclado)
    term.escribir("\x03");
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

  std::string p = term.pantalla();
  if (c.cuando == fase::carga) {
    EXPECT_EQ(p.find(" OK!!"), std::string::npos) << "the download was over before the signal: " << p;
    EXPECT_EQ(p.find("LEYENDO PROGRAMA"), std::string::npos) << p;
  }
  EXPECT_EQ(p.find("Programa terminado"), std::string::npos) << p;
}

INSTANTIATE_TEST_SUITE_P(
    Senales, senal,
    ::testing::Values(caso_senal{"sigint_en_la_corrida", SIGINT, false, fase::corrida},
                      caso_senal{"sigterm_en_la_corrida", SIGTERM, false, fase::corrida},
                      caso_senal{"sighup_en_la_corrida", SIGHUP, false, fase::corrida},
                      caso_senal{"control_c_en_la_corrida", SIGINT, true, fase::corrida},
                      caso_senal{"sigint_en_la_carga", SIGINT, false, fase::carga},
                      caso_senal{"sigterm_en_la_carga", SIGTERM, false, fase::carga},
                      caso_senal{"sighup_en_la_carga", SIGHUP, false, fase::carga},
                      caso_senal{"control_c_en_la_carga", SIGINT, true, fase::carga}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
