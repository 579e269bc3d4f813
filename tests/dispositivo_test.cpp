// A port that fails: a serial device that disappears in the middle of a run, one
// that cannot be opened at all (missing, held by another process, not permitted),
// and a simulated board set up wrongly. The program says so in one line and goes
// on as with a lost or missing board.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

#include "tests/fallos_apoyo.h"
#include "tests/velko_prueba.h"

namespace {


// The number after the last "Linea " that starts a trace line before `hasta`.
std::string linea_de_la_ultima_traza(const std::string& p, std::size_t hasta, const std::string& sentencia) {
  std::size_t t = p.rfind(": " + sentencia, hasta);
  if (t == std::string::npos) return {};
  std::size_t l = p.rfind("Linea ", t);
  if (l == std::string::npos) return {};
  return p.substr(l + 6, t - l - 6);
}

TEST(dispositivo, DesapareceDuranteLaCorrida) {
  corrida_pty corrida;
  ASSERT_TRUE(corrida.arrancar("REPITE(0) {\nSALIDA(1,ON);\nSALIDA(1,OFF);\n}\n"));
  placa_pty& placa = corrida.placa;
  terminal& term = corrida.term;
  // The server answers at once: no reset, no download.
  ASSERT_TRUE(term.esperar(std::string("PUERTO: COM1\n\n\rLEYENDO PROGRAMA: prog.vlk\n\r"))) << term.pantalla();
  ASSERT_TRUE(term.esperar(texto_ejecutando)) << term.pantalla();
  for (int pasada = 0; pasada < 3; ++pasada) ASSERT_TRUE(term.esperar("Linea 3: SALIDA(1,OFF);\n\r")) << term.pantalla();
  // The initialisation and two writes a pass came through the pseudo-terminal.
  EXPECT_TRUE(placa.esperar_escrituras(static_cast<unsigned>(escrituras_iniciales.size()) + 6)) << placa.escrituras();

  placa.desconectar();
  const std::string aviso = "Se ha perdido el puerto " + placa.ruta() + ": ";
  ASSERT_TRUE(term.esperar(aviso)) << term.pantalla();
  ASSERT_TRUE(term.esperar(": RESET de la placa VELKO\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar(std::string("\n\r") + texto_prompt)) << term.pantalla();

  // At the prompt, with the device gone, the program sleeps: no thread spins on the dead line.
  auto antes = tiempo_cpu(term.pid());
  term.leer_durante(2s);
  auto despues = tiempo_cpu(term.pid());
  ASSERT_TRUE(antes && despues);
  EXPECT_LT(*despues - *antes, 500ms) << "CPU time while idle at the prompt";

  std::string p = term.pantalla();
  std::size_t parada = p.find(": RESET de la placa VELKO\n\r");
  std::size_t inicio_parada = p.rfind(" \n\rLinea ", parada);
  ASSERT_NE(inicio_parada, std::string::npos) << p;
  // The run stops on the line of the last statement it ran.
  std::string linea_parada = p.substr(inicio_parada + 9, parada - inicio_parada - 9);
  EXPECT_EQ(linea_parada, linea_de_la_ultima_traza(p, inicio_parada, "SALIDA(")) << p;
  // One line for the loss, ended, before the stop.
  std::size_t a = p.find(aviso);
  EXPECT_EQ(veces(p, "Se ha perdido"), 1u) << p;
  EXPECT_LT(a, inicio_parada);
  std::size_t fin_aviso = p.find("\n\r", a);
  ASSERT_NE(fin_aviso, std::string::npos);
  EXPECT_GT(fin_aviso, a + aviso.size()) << "the loss names no reason: " << p;

  // The next program finds a silent line: no board, and no second report of the loss.
  term.linea("prog.vlk");
  ASSERT_TRUE(term.esperar(std::string(texto_no_detectada) + "\n\r" + texto_prompt)) << term.pantalla();
  term.linea("");
  auto estado = term.esperar_fin();
  ASSERT_TRUE(estado.has_value());
  EXPECT_EQ(*estado, 0);
  p = term.pantalla();
  EXPECT_TRUE(p.ends_with(texto_fin)) << p;
  EXPECT_EQ(veces(p, "Se ha perdido"), 1u) << p;
  EXPECT_EQ(p.find("RESET DE LA TARJETA"), std::string::npos) << p;
}

struct caso_atasco {
  const char* nombre;
  bool espacio;  // the user presses space while the program waits on the device
};
// Shown by name in test listings.
void PrintTo(const caso_atasco& c, std::ostream* os) { *os << c.nombre; }

class atasco : public ::testing::TestWithParam<caso_atasco> {};

// A device whose far end stops reading while every alive query is still answered:
// the kernel's queue fills and writes wait. The program gives the port up as lost
// in the queue's time, the run stops, and the next prompt comes.
TEST_P(atasco, UnDispositivoQueNoTomaMasSeDaPorPerdido) {
  const caso_atasco& c = GetParam();
  corrida_pty corrida;
  ASSERT_TRUE(corrida.arrancar("REPITE(0) {\nSALIDA(1,ON);\n}\n"));
  placa_pty& placa = corrida.placa;
  terminal& term = corrida.term;
  ASSERT_TRUE(term.esperar("Linea 2: SALIDA(1,ON);\n\r")) << term.pantalla();
  placa.dejar_de_leer();

  if (c.espacio) {
    // Space once the program sleeps in the sender's wait: the kernel's queue is full.
    auto fin = std::chrono::steady_clock::now() + plazo_generoso;
    while (espera_del_hilo_principal(term.pid()).find("poll") == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), fin) << "the program never waited on the device";
      term.leer_durante(5ms);
    }
    term.escribir(" ");
  }
  const std::string aviso = "Se ha perdido el puerto " + placa.ruta() + ": el dispositivo no acepta más datos\n\r";
  auto final_de_pantalla = [&term] {
    std::string p = term.pantalla();
    return p.substr(p.size() - std::min<std::size_t>(p.size(), 2000));
  };
  ASSERT_TRUE(term.esperar(aviso)) << final_de_pantalla();
  ASSERT_TRUE(term.esperar(std::string("\n\r") + texto_prompt)) << final_de_pantalla();
  std::string p = term.pantalla();
  std::size_t a = p.find(aviso);
  // The run stops right after the loss: by the lost board, or by the space already typed.
  std::string parada = p.substr(a + aviso.size(), p.find(texto_prompt, a) - a - aviso.size());
  EXPECT_TRUE(parada.find(": RESET de la placa VELKO\n\r") != std::string::npos ||
              (c.espacio && parada.find(": Programa interrumpido por usuario\n\r") != std::string::npos))
      << parada;
  // At most the trace of the SALIDA whose write found the device full.
  EXPECT_LE(veces(parada, "SALIDA("), 1u) << "the run went on after the loss: " << parada;

  term.linea("");
  auto estado = term.esperar_fin();
  ASSERT_TRUE(estado.has_value());
  EXPECT_EQ(*estado, 0);
  EXPECT_EQ(veces(term.pantalla(), "Se ha perdido"), 1u);
}

INSTANTIATE_TEST_SUITE_P(dispositivo, atasco,
                         ::testing::Values(caso_atasco{"sin_tocar_nada", false}, caso_atasco{"con_espacio", true}),
                         [](const auto& info) { return std::string(info.param.nombre); });

// Two copies of the program on one device: the second is refused, and the first,
// which holds the device, still runs programs on it afterwards.
TEST(dispositivo, UnSegundoProgramaNoPuedeTomarElPuerto) {
  carpeta_temporal carpeta;
  ASSERT_FALSE(carpeta.ruta().empty());
  carpeta.escribir("prog.vlk", "SALIDA(1,ON);\n");
  placa_pty placa;
  ASSERT_TRUE(placa.lista());
  placa.empezar();

  terminal primero;
  opciones_programa o;
  o.argumentos = {"-com1"};
  o.com[0] = placa.ruta();
  o.sin_color = true;
  ASSERT_TRUE(primero.arrancar(o, carpeta.ruta()));
  ASSERT_TRUE(primero.esperar(std::string("PUERTO: COM1\n\n\r\n\r") + texto_prompt)) << primero.pantalla();

  opciones_sin_terminal o2;
  o2.argumentos = {"-com1"};
  o2.com[0] = placa.ruta();
  proceso_sin_terminal segundo;
  ASSERT_TRUE(segundo.arrancar(o2, carpeta.ruta()));
  ASSERT_TRUE(segundo.esperar("No se puede abrir " + placa.ruta() + ": el puerto está en uso por otro programa\n\r"))
      << segundo.salida();
  ASSERT_TRUE(segundo.esperar(std::string("PUERTO: COM1\n\n\r") + texto_no_detectada)) << segundo.salida();
  segundo.escribir("\n");
  auto estado = segundo.esperar_fin();
  ASSERT_TRUE(estado.has_value()) << segundo.salida();
  EXPECT_EQ(*estado, 0);

  unsigned antes = placa.escrituras();
  primero.linea("prog.vlk");
  // ENTER only once the prompt shows: keys typed before it are dropped.
  ASSERT_TRUE(primero.esperar(std::string("Linea 1: SALIDA(1,ON);\n\r") + texto_terminado + "\n\r" + texto_prompt))
      << primero.pantalla();
  primero.linea("");
  estado = primero.esperar_fin();
  ASSERT_TRUE(estado.has_value()) << primero.pantalla();
  EXPECT_EQ(*estado, 0);
  const unsigned esperadas = antes + static_cast<unsigned>(escrituras_iniciales.size()) + 1;
  EXPECT_TRUE(placa.esperar_escrituras(esperadas));
  EXPECT_EQ(placa.escrituras(), esperadas);
  EXPECT_EQ(primero.pantalla().find("Se ha perdido"), std::string::npos) << primero.pantalla();
}

enum class impedimento { no_existe, bloqueado, exclusivo, sin_permiso };

struct caso_apertura {
  const char* nombre;
  impedimento causa;
  bool sin_privilegios;  // run the program as an ordinary user even when the tests run as root
  const char* motivo;    // part of the reason the line gives
};
// Shown by name in test listings.
void PrintTo(const caso_apertura& c, std::ostream* os) { *os << c.nombre; }

constexpr uid_t usuario_comun = 65534;

class apertura : public ::testing::TestWithParam<caso_apertura> {};

TEST_P(apertura, UnaLineaConElMotivoYLuegoSinPlaca) {
  const caso_apertura& c = GetParam();
  carpeta_temporal carpeta;
  ASSERT_FALSE(carpeta.ruta().empty());
  placa_pty placa;
  ASSERT_TRUE(placa.lista());
  std::string ruta = placa.ruta();
  int sujeta = -1;
  switch (c.causa) {
    case impedimento::no_existe:
      ruta = (carpeta.ruta() / "ttyUSB9").string();
      break;
    case impedimento::bloqueado:
      // Another program holds the device as the program itself would.
      sujeta = open(ruta.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      ASSERT_GE(sujeta, 0);
      ASSERT_EQ(flock(sujeta, LOCK_EX | LOCK_NB), 0);
      break;
    case impedimento::exclusivo:
      sujeta = open(ruta.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      ASSERT_GE(sujeta, 0);
      ASSERT_EQ(ioctl(sujeta, TIOCEXCL), 0);
      ASSERT_EQ(chmod(ruta.c_str(), 0666), 0);
      break;
    case impedimento::sin_permiso:
      ASSERT_EQ(chmod(ruta.c_str(), 0), 0);
      break;
  }

  opciones_sin_terminal o;
  o.argumentos = {"-com1"};
  o.com[0] = ruta;
  if (c.sin_privilegios && geteuid() == 0) {
    // Root opens what the mode refuses and ignores an exclusive terminal: an ordinary user
    // does not. That user runs a copy of the program in the test's folder, since the build
    // folder may lie where only root can go.
    o.usuario = usuario_comun;
    o.grupo = usuario_comun;
    std::string motivo = copia_para_usuario(carpeta.ruta(), usuario_comun, usuario_comun, o.programa);
    if (!motivo.empty()) GTEST_SKIP() << motivo;
  }
  proceso_sin_terminal prog;
  ASSERT_TRUE(prog.arrancar(o, carpeta.ruta()));
  const std::string linea = "No se puede abrir " + ruta + ": ";
  ASSERT_TRUE(prog.esperar(linea)) << prog.salida();
  ASSERT_TRUE(prog.esperar(std::string("\n\rPUERTO: COM1\n\n\r") + texto_no_detectada + "\n\r" + texto_prompt)) << prog.salida();
  prog.escribir("\n");
  auto estado = prog.esperar_fin();
  ASSERT_TRUE(estado.has_value()) << prog.salida();
  EXPECT_EQ(*estado, 0);
  const std::string& s = prog.salida();
  EXPECT_TRUE(s.ends_with(texto_fin)) << s;
  std::size_t a = s.find(linea);
  std::string motivo = s.substr(a + linea.size(), s.find("\n\r", a) - a - linea.size());
  EXPECT_NE(motivo.find(c.motivo), std::string::npos) << motivo;
  EXPECT_EQ(veces(s, "No se puede abrir"), 1u) << s;
  if (sujeta >= 0) close(sujeta);
}

const std::string texto_enoent = std::generic_category().message(ENOENT);
const std::string texto_eacces = std::generic_category().message(EACCES) + " (¿pertenece su usuario al grupo dialout?)";

INSTANTIATE_TEST_SUITE_P(
    dispositivo, apertura,
    ::testing::Values(caso_apertura{"no_existe", impedimento::no_existe, false, texto_enoent.c_str()},
                      caso_apertura{"bloqueado_por_otro", impedimento::bloqueado, false, "en uso por otro programa"},
                      caso_apertura{"terminal_exclusivo", impedimento::exclusivo, true, "en uso por otro programa"},
                      caso_apertura{"sin_permiso", impedimento::sin_permiso, true, texto_eacces.c_str()}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace

namespace {

struct caso_ajuste_sim {
  const char* nombre;
  const char* opciones;  // after "sim:traza=<file>,"; {} stands for the test's folder
  const char* mensaje;   // how the one line starts
};
// Shown by name in test listings.
void PrintTo(const caso_ajuste_sim& c, std::ostream* os) { *os << c.nombre; }

class ajuste_sim : public ::testing::TestWithParam<caso_ajuste_sim> {};

// A simulated board set up wrongly is refused when the line opens: one line, nothing
// of the board starts (not even its trace), and the program goes on without a board,
// saying that the board's options kept it from starting rather than that no board
// was found.
TEST_P(ajuste_sim, SeRechazaYNadaArranca) {
  const caso_ajuste_sim& c = GetParam();
  carpeta_temporal carpeta;
  ASSERT_FALSE(carpeta.ruta().empty());
  carpeta.escribir("malo.txt", "100 reset\n200 saltar\n");
  // Nobody writes to it: opening it to read would wait for ever.
  ASSERT_EQ(mkfifo((carpeta.ruta() / "tuberia").c_str(), 0600), 0);
  std::string opciones = c.opciones;
  if (std::size_t k = opciones.find("{}"); k != std::string::npos) opciones.replace(k, 2, carpeta.ruta().string());
  const std::string traza = (carpeta.ruta() / "traza.jsonl").string();
  opciones_sin_terminal o;
  o.argumentos = {"-com1"};
  o.com[0] = "sim:traza=" + traza + "," + opciones;
  proceso_sin_terminal prog;
  ASSERT_TRUE(prog.arrancar(o, carpeta.ruta()));
  std::string mensaje = c.mensaje;
  if (std::size_t k = mensaje.find("{}"); k != std::string::npos) mensaje.replace(k, 2, carpeta.ruta().string());
  ASSERT_TRUE(prog.esperar("\n" + mensaje)) << prog.salida();
  ASSERT_TRUE(prog.esperar(std::string("\n\rPUERTO: COM1\n\n\r") + texto_sim_rechazada + "\n\r" + texto_prompt)) << prog.salida();
  prog.cerrar_entrada();
  auto estado = prog.esperar_fin();
  ASSERT_TRUE(estado.has_value()) << prog.salida();
  EXPECT_EQ(*estado, 0);
  EXPECT_EQ(veces(prog.salida(), "sim: "), 1u) << prog.salida();
  EXPECT_EQ(prog.salida().find("no detectada"), std::string::npos) << prog.salida();
  EXPECT_FALSE(std::filesystem::exists(traza)) << "the board started its trace";
}

INSTANTIATE_TEST_SUITE_P(
    Sim, ajuste_sim,
    ::testing::Values(caso_ajuste_sim{"opcion_desconocida", "rapida", "sim: opción desconocida \"rapida\""},
                      caso_ajuste_sim{"guion_que_falta", "guion={}/falta.txt", "sim: no se puede leer el guion "},
                      caso_ajuste_sim{"guion_con_un_suceso_desconocido", "guion={}/malo.txt",
                                      "sim: guion {}/malo.txt, línea 2: "},
                      caso_ajuste_sim{"guion_que_es_una_tuberia", "guion={}/tuberia",
                                      "sim: no se puede leer el guion {}/tuberia: no es un fichero regular"},
                      caso_ajuste_sim{"mundo_que_es_una_tuberia", "mundo={}/tuberia",
                                      "sim: {}/tuberia: no se puede abrir: no es un fichero regular"},
                      caso_ajuste_sim{"entradas_no_hexadecimales", "entradas=ZZ", "sim: entradas= lleva"},
                      caso_ajuste_sim{"vcd_en_una_carpeta_que_falta", "vcd={}/falta/placa.vcd",
                                      "sim: no se puede crear el volcado de ondas {}/falta/placa.vcd: "},
                      caso_ajuste_sim{"apagada_y_cargada", "apagada,cargada", "sim: apagada y cargada no van juntas"}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
