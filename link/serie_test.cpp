#include "link/serie.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "link/linea_prueba.h"
#include "link/serie_interno.h"
#include "platform/cpu_proceso.h"
#include "platform/reloj.h"

namespace {

using namespace std::chrono_literals;

double segundos_desde(reloj::time_point t0) { return std::chrono::duration<double>(reloj::now() - t0).count(); }

double cpu_segundos() { return segundos_cpu_proceso(); }

class Serie : public ::testing::Test {
 protected:
  void SetUp() override {
    serie_reiniciar();
    abrir();
  }
  void TearDown() override { serie_reiniciar(); }

  void abrir() {
    control = std::make_shared<control_linea>();
    serie_abrir_linea(std::make_unique<linea_prueba>(control, serie()));
    control->olvidar();
  }

  void recibir(const std::vector<std::uint8_t>& bytes) {
    control->entregar(bytes);
    control->esperar_entregas();
  }
  void recibir_break() {
    control->entregar_break();
    control->esperar_entregas();
  }

  // Every byte waiting, read with a zero wait.
  std::vector<std::uint8_t> leer_todo() {
    std::vector<std::uint8_t> v;
    while (car_waiting()) {
      std::int16_t to = 7;
      char c = leer_car_plazo(0, &to);
      EXPECT_EQ(to, 0);
      v.push_back(static_cast<std::uint8_t>(c));
    }
    return v;
  }

  std::shared_ptr<control_linea> control;
};

std::vector<std::uint8_t> serie_de(int n, int desde = 0) {
  std::vector<std::uint8_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>((desde + i) * 37 + 11));
  return v;
}

TEST_F(Serie, AnilloGuardaLos512YPierdeElNumero513) {
  auto bytes = serie_de(513);
  recibir(bytes);
  EXPECT_EQ(car_waiting(), 1);
  bytes.pop_back();
  EXPECT_EQ(leer_todo(), bytes);
  EXPECT_EQ(car_waiting(), 0);
}

TEST_F(Serie, AnilloConservaElOrdenAlDarLaVuelta) {
  // Fill and drain so that the indices pass the end of the ring, then fill it
  // completely from a start other than slot 0.
  recibir(serie_de(300));
  EXPECT_EQ(leer_todo(), serie_de(300));
  recibir(serie_de(400, 300));
  EXPECT_EQ(leer_todo(), serie_de(400, 300));
  recibir(serie_de(520, 700));
  EXPECT_EQ(leer_todo(), serie_de(512, 700));
}

TEST_F(Serie, VaciarDescartaCadaByteSinLeer) {
  const int cuantos[] = {1, 10, 511, 512, 600};
  for (int n : cuantos) {
    SCOPED_TRACE(n);
    recibir(serie_de(n));
    vaciar_buffer();
    EXPECT_EQ(car_waiting(), 0);
    std::int16_t to = 0;
    leer_car_plazo(0, &to);
    EXPECT_EQ(to, 1);
    recibir({0x5A});
    EXPECT_EQ(leer_todo(), std::vector<std::uint8_t>{0x5A});
  }
}

TEST_F(Serie, IndicadorDeBreakSigueAlUltimoSuceso) {
  enum tipo { byte_, break_ };
  struct caso {
    const char* nombre;
    std::vector<tipo> sucesos;
    std::int16_t ok_break_esperado;
    std::size_t bytes_en_ring;
  };
  const caso casos[] = {
      {"break alone", {break_}, 1, 0},
      {"break then byte is lost", {break_, byte_}, 0, 1},
      {"byte then break", {byte_, break_}, 1, 1},
      {"two breaks", {break_, break_}, 1, 0},
      {"break byte break", {break_, byte_, break_}, 1, 1},
      {"bytes only", {byte_, byte_}, 0, 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    for (tipo t : c.sucesos) {
      if (t == break_)
        recibir_break();
      else
        recibir({0x00});
    }
    EXPECT_EQ(ok_break(), c.ok_break_esperado);
    EXPECT_EQ(ok_break(), 0) << "ok_break consumes the flag";
    EXPECT_EQ(leer_todo().size(), c.bytes_en_ring) << "a BREAK's zero byte never reaches the ring";
  }
}

TEST_F(Serie, VaciarRitmosYDtrDejanElBreakPendiente) {
  recibir_break();
  vaciar_buffer();
  baudios(7680);
  dtr_on();
  dtr_off();
  EXPECT_EQ(ok_break(), 1);
}

TEST_F(Serie, TablaDeRitmosVuelveA9600) {
  const struct {
    std::int16_t pedido;
    unsigned fijado;
  } casos[] = {{1200, 1200}, {7680, 7680}, {9600, 9600}, {4800, 9600}, {0, 9600}, {-1, 9600}, {19200, 9600}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pedido);
    control->olvidar();
    baudios(c.pedido);
    EXPECT_EQ(control->eventos(), (std::vector<evento_prueba>{{evento_prueba::e_baudios, c.fijado}}));
  }
}

TEST_F(Serie, EnviaBytesYMueveDtr) {
  enviar_car('\x44');
  dtr_on();
  enviar_car(static_cast<char>(0xFF));
  dtr_off();
  EXPECT_EQ(listo_enviar(), 0x20);
  const std::vector<evento_prueba> esperado = {{evento_prueba::e_byte, 0x44},
                                               {evento_prueba::e_dtr, 1},
                                               {evento_prueba::e_byte, 0xFF},
                                               {evento_prueba::e_dtr, 0}};
  EXPECT_EQ(control->eventos(), esperado);
}

TEST_F(Serie, AbrirBajaDtrYCerrarCierraLaLinea) {
  auto nueva = std::make_shared<control_linea>();
  serie_abrir_linea(std::make_unique<linea_prueba>(nueva, serie()));
  EXPECT_TRUE(control->cerrada()) << "opening again closes the line open before";
  EXPECT_EQ(nueva->eventos(), (std::vector<evento_prueba>{{evento_prueba::e_dtr, 0}}));
  cerrar_puerto_serie();
  EXPECT_TRUE(nueva->cerrada());
  enviar_car('x');
  EXPECT_TRUE(nueva->enviados().empty());
}

TEST_F(Serie, CierreUrgenteAlcanzaLaLineaAbierta) {
  cerrar_puerto_serie_urgente();
  EXPECT_TRUE(control->cierre_urgente);
  cerrar_puerto_serie();
  cerrar_puerto_serie_urgente();  // nothing open: must not touch the closed line
}

TEST_F(Serie, AbrirConservaElBreakPendientePeroVaciaElAnillo) {
  recibir({1, 2, 3});
  recibir_break();
  abrir();
  EXPECT_EQ(car_waiting(), 0);
  EXPECT_EQ(ok_break(), 1);
}

TEST(SeriePuertos, NumerosFueraDeUnoACuatroSonCom1) {
  const struct {
    std::int16_t puerto;
    int numero;
    std::int16_t base;
  } casos[] = {{1, 1, 0x3F8}, {2, 2, 0x2F8}, {3, 3, 0x3E8}, {4, 4, 0x2E8},
               {0, 1, 0x3F8}, {5, 1, 0x3F8}, {7, 1, 0x3F8}, {-1, 1, 0x3F8}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.puerto);
    serie_reiniciar();
    serie_preparar(2);  // start from another port so that the base must change
    if (c.puerto == 2) serie_preparar(1);
    EXPECT_EQ(serie_preparar(c.puerto), c.numero);
    EXPECT_EQ(serie_puerto_actual(), c.base);
  }
  serie_reiniciar();
}

std::atomic<int> rxcar_llamadas{0};
std::atomic<int> break_llamadas{0};
std::atomic<bool> gancho_en_otro_hilo{true};
std::thread::id hilo_prueba;

void contar_rxcar() {
  ++rxcar_llamadas;
  if (std::this_thread::get_id() == hilo_prueba) gancho_en_otro_hilo = false;
}
void contar_break() {
  ++break_llamadas;
  if (std::this_thread::get_id() == hilo_prueba) gancho_en_otro_hilo = false;
}

TEST(SerieGanchos, CorrenEnLaRecepcionConCadaSuceso) {
  serie_reiniciar();
  hilo_prueba = std::this_thread::get_id();
  serie_fijar_ganchos(contar_rxcar, contar_break);
  auto control = std::make_shared<control_linea>();
  serie_abrir_linea(std::make_unique<linea_prueba>(control, serie()));
  control->entregar(serie_de(520));  // the ring overflows: the hook still runs for every byte
  control->entregar_break();
  control->entregar_break();
  control->entregar({9});
  control->esperar_entregas();
  EXPECT_EQ(rxcar_llamadas, 521);
  EXPECT_EQ(break_llamadas, 2);
  EXPECT_TRUE(gancho_en_otro_hilo);
  serie_reiniciar();
}

TEST_F(Serie, EsperaCeroDevuelveUnByteQueEspera) {
  recibir({0xC3});
  std::int16_t to = 1;
  EXPECT_EQ(static_cast<std::uint8_t>(leer_car_plazo(0, &to)), 0xC3);
  EXPECT_EQ(to, 0);
  recibir({0x00});
  to = 1;
  EXPECT_EQ(leer_car_plazo(-5, &to), 0) << "a waiting byte comes before the clock, even past the deadline";
  EXPECT_EQ(to, 0);
}

TEST_F(Serie, EsperaDeCincoTicsDuraSeisIncrementos) {
  std::int32_t t0 = ticks();
  auto inicio = reloj::now();
  std::int16_t to = 0;
  EXPECT_EQ(leer_car_plazo(5, &to), 0);
  double s = segundos_desde(inicio);
  std::int32_t t1 = ticks();
  EXPECT_EQ(to, 1);
  EXPECT_GE(s, 0.2746);
  EXPECT_LE(s, 0.330 + 0.08);
  EXPECT_GE(t1 - t0, 6);
  EXPECT_LE(t1 - t0, 8);
}

TEST_F(Serie, EsperaDeTreintaTics) {
  auto inicio = reloj::now();
  std::int16_t to = 0;
  leer_car_plazo(30, &to);
  double s = segundos_desde(inicio);
  EXPECT_EQ(to, 1);
  EXPECT_GE(s, 1.6477);
  EXPECT_LE(s, 1.703 + 0.1);
}

TEST_F(Serie, EsperasCeroYNegativasAcabanEnSeguidaEnUnaLineaMuda) {
  const struct {
    std::int16_t plazo;
    double max_s;
  } casos[] = {{0, 0.055 + 0.05}, {-1, 0.05}, {-300, 0.05}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.plazo);
    auto inicio = reloj::now();
    std::int16_t to = 0;
    leer_car_plazo(c.plazo, &to);
    EXPECT_EQ(to, 1);
    EXPECT_LE(segundos_desde(inicio), c.max_s);
  }
}

TEST_F(Serie, UnByteAcabaLaEsperaAlLlegar) {
  control->entregar({0x4A}, 60ms);
  auto inicio = reloj::now();
  std::int16_t to = 1;
  EXPECT_EQ(leer_car_plazo(36, &to), 0x4A);
  EXPECT_EQ(to, 0);
  EXPECT_LT(segundos_desde(inicio), 1.0);

  control->entregar({0x17}, 40ms);
  EXPECT_EQ(leer_car(), 0x17);
}

TEST_F(Serie, EsperarBreakVuelveEnSeguidaConUnBreakPendiente) {
  recibir_break();
  auto inicio = reloj::now();
  EXPECT_EQ(wait_break(40), 1);
  EXPECT_LT(segundos_desde(inicio), 1.0) << "a pending BREAK is taken at once, not after the 41 increments";
  EXPECT_EQ(ok_break(), 0);
}

TEST_F(Serie, EsperarBreakDespiertaConUnBreak) {
  control->entregar_break(100ms);
  auto inicio = reloj::now();
  EXPECT_EQ(wait_break(40), 1);
  double s = segundos_desde(inicio);
  EXPECT_GE(s, 0.09);
  EXPECT_LT(s, 1.0);
}

TEST_F(Serie, EsperarBreakIgnoraBytesYVencePasados41Incrementos) {
  control->entregar({1, 2, 3}, 200ms);
  auto inicio = reloj::now();
  EXPECT_EQ(wait_break(40), 0);
  double s = segundos_desde(inicio);
  EXPECT_GE(s, 2.197);
  EXPECT_LE(s, 2.252 + 0.1);
  EXPECT_EQ(leer_todo(), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(Serie, EsperarApenasUsaCpu) {
  double cpu0 = cpu_segundos();
  auto inicio = reloj::now();
  std::int16_t to = 0;
  leer_car_plazo(18, &to);
  double pared = segundos_desde(inicio);
  double cpu = cpu_segundos() - cpu0;
  EXPECT_EQ(to, 1);
  EXPECT_GE(pared, 0.98);
  EXPECT_LT(cpu, 0.1 * pared);
}

TEST_F(Serie, EsperarUnBreakApenasUsaCpu) {
  double cpu0 = cpu_segundos();
  auto inicio = reloj::now();
  EXPECT_EQ(wait_break(18), 0);
  double pared = segundos_desde(inicio);
  double cpu = cpu_segundos() - cpu0;
  EXPECT_GE(pared, 0.98);
  EXPECT_LT(cpu, 0.1 * pared);
}

}  // namespace
