// What the panel shows of the board: the record taken from a board (the chip's phase,
// the server program told from another), the JSON object the page reads, and the
// tablon between the board thread and the panel's streams.
#include "sim/panel_estado.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sim/opciones.h"
#include "sim/placa.h"
#include "sim/qmserver_imagen.h"

namespace {

using namespace std::chrono_literals;

TEST(PanelEstadoJson, EsElEstadoEnteroConLasPalabrasDeLaPagina) {
  estado_panel e;
  e.fase = fase_panel::carga;
  e.cargados = 17;
  e.pines = {0x88, 0x0D, 0xFA, 0x10};  // PA3 PA7, motors 1 left and 2 right, inputs 1 and 3 on, PD4
  e.tramas_pc = 300;
  e.tramas_placa = 42;
  e.fijadas = 0x84;
  e.tiempo = 83'456'789'000;
  e.velocidad = 0.25;
  e.congelado = true;
  EXPECT_EQ(estado_json(e),
            "{\"fase\":\"carga\",\"cargados\":17,\"puertos\":[136,13,250,16],"
            "\"salidas\":[1,0,0,1,0,0,0,1],\"motores\":[\"izquierda\",\"derecha\",\"off\",\"off\"],"
            "\"entradas\":[1,0,1,0,0,0,0,0],\"fijadas\":[0,0,1,0,0,0,0,1],\"rx\":300,\"tx\":42,"
            "\"tiempo\":83.457,\"velocidad\":0.25,\"congelado\":true}");
  // The pace without a limit is a word, as the page's buttons say it.
  e.velocidad = velocidad_sin_limite;
  e.congelado = false;
  EXPECT_NE(estado_json(e).find("\"velocidad\":\"max\",\"congelado\":false}"), std::string::npos);
}

TEST(PanelEstadoJson, NombraCadaFase) {
  const struct {
    fase_panel fase;
    const char* nombre;
  } casos[] = {{fase_panel::apagada, "apagada"}, {fase_panel::reset, "reset"},
               {fase_panel::firmware, "firmware"}, {fase_panel::carga, "carga"},
               {fase_panel::servidor, "servidor"}, {fase_panel::programa, "programa"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    estado_panel e;
    e.fase = c.fase;
    EXPECT_EQ(estado_json(e).rfind(std::string("{\"fase\":\"") + c.nombre + "\",", 0), 0u) << estado_json(e);
  }
}

// The phase says what the chip runs: the server program only while the code in RAM
// is the server's and the chip runs it; anything else is another program.
class PanelFoto : public testing::Test {
 protected:
  placa p;
  void SetUp() override {
    placa_iniciar(p, nullptr);
    placa_encender_cargada(p, imagen_servidor.data());
  }
  fase_panel fase(const std::uint16_t* servidor = imagen_servidor.data()) { return foto_panel(p, servidor, 0, 0).fase; }
};

TEST_F(PanelFoto, ElProgramaServidorSeDistingueDeOtroPrograma) {
  EXPECT_EQ(fase(), fase_panel::servidor);
  placa_avanzar(p, 20'000'000);  // the server at its command loop, its variables and stack in use
  EXPECT_EQ(fase(), fase_panel::servidor);
  EXPECT_EQ(fase(nullptr), fase_panel::programa);  // nothing to tell it by
  // A program of the user's own in RAM: most of the bytes differ.
  for (std::size_t i = 0x10; i < 0x60; ++i) p.ram[i] = static_cast<std::uint8_t>(p.ram[i] ^ 0x5A);
  EXPECT_EQ(fase(), fase_panel::programa);
}

TEST_F(PanelFoto, CodigoQueCorreDesdeLaEepromEsOtroPrograma) {
  p.cpu.pc = 0xB600;  // RAM still holds the server, but the chip runs the EEPROM
  EXPECT_EQ(fase(), fase_panel::programa);
}

TEST_F(PanelFoto, FasesAntesDeQueCorraUnPrograma) {
  placa_apagar(p);
  EXPECT_EQ(fase(), fase_panel::apagada);
  placa_encender(p);
  EXPECT_EQ(fase(), fase_panel::firmware);
  placa_fijar_dtr(p, true);
  EXPECT_EQ(fase(), fase_panel::reset);
}

TEST(PanelTablon, RetencionesHacenUnaVersionYSobrevivenAlSiguienteEstado) {
  tablon_panel t;
  std::uint64_t vista = 0;
  estado_panel e;
  EXPECT_FALSE(tablon_esperar(t, vista, e, 10));  // nothing published yet
  tablon_fijar(t, 0x05);
  ASSERT_TRUE(tablon_esperar(t, vista, e, 10));
  EXPECT_EQ(e.fijadas, 0x05);
  estado_panel placa_nueva;
  placa_nueva.fase = fase_panel::servidor;
  tablon_publicar(t, placa_nueva);  // the board knows nothing of the latches
  ASSERT_TRUE(tablon_esperar(t, vista, e, 10));
  EXPECT_EQ(e.fase, fase_panel::servidor);
  EXPECT_EQ(e.fijadas, 0x05);
  EXPECT_FALSE(tablon_esperar(t, vista, e, 10));  // seen already
}

TEST(PanelTablon, CerrarDespiertaEnSeguidaAUnLectorQueEspera) {
  tablon_panel t;
  std::atomic<bool> despierto{false};
  std::chrono::steady_clock::time_point fin;
  std::thread lector([&] {
    std::uint64_t vista = 0;
    estado_panel e;
    EXPECT_FALSE(tablon_esperar(t, vista, e, 10'000));
    fin = std::chrono::steady_clock::now();
    despierto = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(despierto);
  auto cierre = std::chrono::steady_clock::now();
  tablon_cerrar(t);
  lector.join();
  EXPECT_LT(fin - cierre, 1s);
  EXPECT_TRUE(tablon_cerrado(t));
}

}  // namespace
