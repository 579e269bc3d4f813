#include "platform/consola.h"

#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "apoyo/par_pty.h"

namespace {

// What the console writes to a terminal: standard output goes to a pseudo-terminal
// only while `hacer` runs, so that the test's own reports do not land there. The
// environment variables the cases set are given back afterwards.
class ConsolaEnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.listo());
    // Bytes as written: no line-end processing.
    termios t{};
    ASSERT_EQ(tcgetattr(pty_.esclavo(), &t), 0);
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(pty_.esclavo(), TCSANOW, &t), 0);
    for (const char* v : {"NO_COLOR", "TERM"}) {
      const char* valor = std::getenv(v);
      guardadas_.push_back({v, valor ? std::optional<std::string>(valor) : std::nullopt});
    }
  }
  void TearDown() override {
    for (const auto& [nombre, valor] : guardadas_) poner(nombre, valor ? valor->c_str() : nullptr);
    consola_reiniciar();
  }

  static void poner(const char* nombre, const char* valor) {
    if (valor)
      setenv(nombre, valor, 1);
    else
      unsetenv(nombre);
  }

  // What the terminal received while `hacer` ran.
  std::string en_terminal(const std::function<void()>& hacer) {
    std::fflush(stdout);
    int antes = dup(STDOUT_FILENO);
    dup2(pty_.esclavo(), STDOUT_FILENO);
    hacer();
    std::fflush(stdout);
    dup2(antes, STDOUT_FILENO);
    close(antes);
    return pty_.leer_hasta_quieto();
  }

 private:
  par_pty pty_{true};
  std::vector<std::pair<const char*, std::optional<std::string>>> guardadas_;
};

TEST_F(ConsolaEnTerminal, ColoresSegunElEntorno) {
  const struct {
    const char* nombre;
    const char* no_color;  // null: unset
    const char* term;      // null: unset
    bool colores;
  } casos[] = {
      {"por_omision", nullptr, "xterm", true},
      {"no_color_vacio", "", "xterm", true},
      {"no_color_puesto", "1", "xterm", false},
      {"no_color_cualquier_valor", "0", "xterm", false},
      {"terminal_tonta", nullptr, "dumb", false},
      {"sin_term", nullptr, nullptr, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    poner("NO_COLOR", c.no_color);
    poner("TERM", c.term);
    std::string s = en_terminal([] {
      consola_reiniciar();
      color(12);
      consola_printf("rojo");
      color(7);
      consola_printf("\n\r");
    });
    EXPECT_EQ(s, c.colores ? "\033[91mrojo\033[0m\n\r" : "rojo\n\r");
  }
}

// At exit, and from a signal handler, the terminal gets its own colour back; nothing
// is written where no colour was ever shown.
TEST_F(ConsolaEnTerminal, ElColorNormalVuelveAlDejarLaTerminal) {
  poner("NO_COLOR", nullptr);
  poner("TERM", "xterm");
  const struct {
    const char* nombre;
    std::function<void()> hacer;
    const char* recibido;
  } casos[] = {
      {"al_salir_con_un_color", [] { color(6); consola_printf("barra"); consola_devolver(); },
       "\033[33mbarra\033[0m"},
      {"al_salir_ya_en_el_normal", [] { color(6); consola_printf("barra"); color(7); consola_printf("."); consola_devolver(); },
       "\033[33mbarra\033[0m."},
      // The reset still in the stream's buffer: the terminal has seen the colour.
      {"senal_con_el_normal_sin_salir",
       [] { color(10); consola_printf("ESPERA"); color(7); consola_color_normal_urgente(); consola_color_vigente_urgente(); },
       "\033[92mESPERA\033[0m\033[0m"},
      // Stopped and continued: the colour in use comes back.
      {"parada_y_vuelta",
       [] { color(14); consola_printf("Linea"); consola_color_normal_urgente(); consola_color_vigente_urgente(); color(7); },
       "\033[93mLinea\033[0m\033[93m\033[0m"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(en_terminal([&] {
                consola_reiniciar();
                c.hacer();
              }),
              c.recibido);
  }
  poner("NO_COLOR", "1");
  EXPECT_EQ(en_terminal([] {
              consola_reiniciar();
              color(6);
              consola_color_normal_urgente();
              consola_devolver();
            }),
            "")
      << "colour off: nothing to give back";
}

// Another thread's aviso is a whole line of its own: after the program's line where it
// stands at a line's start, on a new line where it stands mid-line, in its colour and
// the program's colour back after it; and never cut by the program's own texts.
TEST_F(ConsolaEnTerminal, UnAvisoDeOtroHiloEsUnaLineaEntera) {
  poner("NO_COLOR", nullptr);
  poner("TERM", "xterm");
  const struct {
    const char* nombre;
    std::function<void()> hacer;
    const char* recibido;
  } casos[] = {
      {"al_principio_de_linea", [] { consola_printf("OK!\n\r"); consola_aviso(13, "meta"); consola_printf("fin\n\r"); },
       "OK!\n\r\033[95mmeta\033[0m\n\rfin\n\r"},
      {"a_media_linea",
       [] { color(14); consola_printf("Linea %u: ", 4u); consola_aviso(13, "meta"); consola_printf("SALIDA\n\r"); },
       "\033[93mLinea 4: \n\r\033[95mmeta\033[93m\n\rSALIDA\n\r"},
      {"tras_un_texto_largo", [] { consola_printf("%s", std::string(600, 'x').c_str()); consola_aviso(7, "meta"); },
       "\n\r\033[0mmeta\033[0m\n\r"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::string s = en_terminal([&] {
      consola_reiniciar();
      c.hacer();
      color(7);
    });
    std::string r = c.recibido;
    if (std::string(c.nombre) == "tras_un_texto_largo") {
      EXPECT_EQ(s.substr(0, 600), std::string(600, 'x'));
      s = s.substr(600);
    } else {
      r += "\033[0m";
    }
    EXPECT_EQ(s.substr(0, r.size()), r);
  }
  // From a thread of its own, while the program writes its lines in pieces.
  poner("NO_COLOR", "1");
  std::string s = en_terminal([] {
    consola_reiniciar();
    std::thread placa([] {
      for (int i = 0; i < 200; ++i) consola_aviso(13, "El robot ha llegado a la meta 1");
    });
    for (int i = 0; i < 200; ++i) {
      consola_printf("Linea %d: ", i);
      consola_printf("SALIDA(1,ON);\n\r");
    }
    placa.join();
  });
  int avisos = 0;
  for (std::size_t i = 0, fin; i < s.size(); i = fin + 2) {
    fin = s.find("\n\r", i);
    ASSERT_NE(fin, std::string::npos) << "every line ends";
    std::string linea = s.substr(i, fin - i);
    SCOPED_TRACE(linea);
    if (linea == "El robot ha llegado a la meta 1") {
      ++avisos;
      continue;
    }
    EXPECT_TRUE(linea.starts_with("Linea ") || linea == "SALIDA(1,ON);") << "a line of the program, or its end after an aviso";
    EXPECT_EQ(linea.find("meta"), std::string::npos);
  }
  EXPECT_EQ(avisos, 200);
}

}  // namespace
