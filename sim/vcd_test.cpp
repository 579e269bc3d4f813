#include "sim/vcd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apoyo/temporal.h"
#include "sim/vcd_prueba.h"

namespace {

using prueba_vcd::cambio_leido;
using prueba_vcd::leer;
using prueba_vcd::volcado;

struct VCD : testing::Test {
  carpeta_temporal carpeta;
  std::string ruta = carpeta.de("placa.vcd");
  vcd v;

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(vcd_abrir(v, ruta, error)) << error;
  }
  volcado cerrar(instante fin) {
    vcd_cerrar(&v, fin);
    return leer(ruta);
  }
};

pines con_puerto(int p, std::uint8_t valor) {
  pines r;
  r.puertos[static_cast<std::size_t>(p)] = valor;
  return r;
}

TEST_F(VCD, CabeceraQueLeenLosVisores) {
  volcado d = cerrar(0);
  auto tiene = [&](const std::string& l) {
    return std::find(d.cabecera.begin(), d.cabecera.end(), l) != d.cabecera.end();
  };
  EXPECT_TRUE(tiene("$timescale 1 ns $end"));
  EXPECT_TRUE(tiene("$scope module velko $end"));
  EXPECT_TRUE(tiene("$upscope $end"));
  std::set<std::string> esperados = {"DTR", "TXD_PC", "TXD_PLACA"};
  for (const char* p : {"PORTA", "PORTB", "PORTC", "PORTD"})
    for (int b = 0; b < 8; ++b) esperados.insert(std::string(p) + " [" + std::to_string(b) + "]");
  for (int n = 1; n <= 8; ++n) esperados.insert({"SALIDA_" + std::to_string(n), "ENTRADA_" + std::to_string(n)});
  for (int n = 1; n <= 4; ++n)
    esperados.insert({"MOTOR_" + std::to_string(n) + "_ON", "MOTOR_" + std::to_string(n) + "_DERECHA"});
  std::set<std::string> declarados;
  for (const auto& [id, nombre] : d.nombre) {
    EXPECT_EQ(id.size(), 1u);
    EXPECT_TRUE(declarados.insert(nombre).second) << nombre << " declared twice";
  }
  EXPECT_EQ(declarados, esperados);
  // At time 0 every line is low but the two idle serial wires, and PD0 and PD1 with them.
  ASSERT_EQ(d.inicial.size(), esperados.size());
  for (const auto& [nombre, nivel] : d.inicial) {
    bool alto = nombre == "TXD_PC" || nombre == "TXD_PLACA" || nombre == "PORTD [0]" || nombre == "PORTD [1]";
    EXPECT_EQ(nivel, alto) << nombre;
  }
  EXPECT_EQ(d.marcas, std::vector<instante>{0});
  EXPECT_TRUE(d.cambios.empty());
}

// Each line is named as the language names it and lives on the port bit the I/O map gives.
TEST_F(VCD, CadaPinConSuNombre) {
  const struct {
    pines p;
    std::set<std::string> suben;
  } casos[] = {
      {con_puerto(3, 0x10), {"SALIDA_1", "PORTD [4]"}},
      {con_puerto(3, 0x04), {"SALIDA_3", "PORTD [2]"}},
      {con_puerto(0, 0x08), {"SALIDA_4", "PORTA [3]"}},
      {con_puerto(0, 0x80), {"SALIDA_8", "PORTA [7]"}},
      {con_puerto(1, 0x03), {"MOTOR_1_ON", "MOTOR_1_DERECHA", "PORTB [0]", "PORTB [1]"}},
      {con_puerto(1, 0x40), {"MOTOR_4_ON", "PORTB [6]"}},
      {con_puerto(2, 0x81), {"ENTRADA_1", "ENTRADA_8", "PORTC [0]", "PORTC [7]"}},
      {pines{{}, true}, {"DTR"}},
  };
  instante t = 1000;
  for (const auto& c : casos) {
    vcd_pines(&v, t, c.p);
    vcd_pines(&v, t + 500, pines{});
    t += 1000;
  }
  volcado d = cerrar(t);
  t = 1000;
  auto cambio = d.cambios.begin();
  for (const auto& c : casos) {
    std::set<std::string> suben, bajan;
    for (; cambio != d.cambios.end() && cambio->t == t; ++cambio) {
      EXPECT_TRUE(cambio->nivel);
      suben.insert(cambio->nombre);
    }
    for (; cambio != d.cambios.end() && cambio->t == t + 500; ++cambio) {
      EXPECT_FALSE(cambio->nivel);
      bajan.insert(cambio->nombre);
    }
    EXPECT_EQ(suben, c.suben) << "at " << t;
    EXPECT_EQ(bajan, c.suben) << "at " << t + 500;
    t += 1000;
  }
  EXPECT_EQ(cambio, d.cambios.end());
}

TEST_F(VCD, UnCambioPorCambioDeNivelYNadaSiSeRepite) {
  vcd_pines(&v, 100, con_puerto(3, 0x10));
  vcd_pines(&v, 200, con_puerto(3, 0x10));  // the same levels again
  vcd_pines(&v, 300, con_puerto(3, 0x18));  // output 2 joins: output 1 does not change
  vcd_volcar(&v, 300);
  vcd_pines(&v, 400, con_puerto(3, 0x18));
  vcd_volcar(&v, 500);
  volcado d = cerrar(500);
  EXPECT_EQ(d.cambios, (std::vector<cambio_leido>{
                           {100, "PORTD [4]", true},
                           {100, "SALIDA_1", true},
                           {300, "PORTD [3]", true},
                           {300, "SALIDA_2", true},
                       }));
  EXPECT_EQ(d.marcas, (std::vector<instante>{0, 100, 300, 500})) << "no timestamp without a change, and the end";
}

// The wire's bits are known when its frame is put on the line, before the board
// gets there: they are written in time order with the pins, as time passes them.
TEST_F(VCD, TramaEnElHiloEnOrdenConLosPines) {
  onda hilo;
  hilo.copia = &v.txd_pc;
  const double bit = bit_ns(9600);
  instante inicio = 10'000;
  instante fin = onda_trama(hilo, inicio, bit, 0x0F);  // low start bit, 1111, then 0000 and the stop bit
  auto borde = [&](int k) { return inicio + static_cast<instante>(std::llround(k * bit)); };
  onda_podar(hilo, fin);  // the receiver is done with it: the recording keeps it
  vcd_pines(&v, borde(3), con_puerto(3, 0x10));
  vcd_volcar(&v, borde(4));
  volcado a_medias = leer(ruta);
  EXPECT_EQ(a_medias.cambios.size(), 6u) << "the frame's later edges wait until time gets there";
  vcd_volcar(&v, fin);
  volcado d = cerrar(fin + 1000);
  EXPECT_EQ(d.cambios, (std::vector<cambio_leido>{
                           {borde(0), "PORTD [0]", false},
                           {borde(0), "TXD_PC", false},
                           {borde(1), "PORTD [0]", true},
                           {borde(1), "TXD_PC", true},
                           {borde(3), "PORTD [4]", true},
                           {borde(3), "SALIDA_1", true},
                           {borde(5), "PORTD [0]", false},
                           {borde(5), "TXD_PC", false},
                           {borde(9), "PORTD [0]", true},
                           {borde(9), "TXD_PC", true},
                       }));
  for (std::size_t i = 1; i < d.marcas.size(); ++i) EXPECT_LT(d.marcas[i - 1], d.marcas[i]);
  EXPECT_EQ(d.marcas.back(), fin + 1000);
}

TEST_F(VCD, RoturaAbiertaHastaQueSeSuelta) {
  onda hilo;
  hilo.copia = &v.txd_placa;
  onda_bajar(hilo, 2000, siempre);
  vcd_volcar(&v, 50'000);
  onda_subir(hilo, 60'000);
  volcado d = cerrar(70'000);
  EXPECT_EQ(d.cambios, (std::vector<cambio_leido>{
                           {2000, "PORTD [1]", false},
                           {2000, "TXD_PLACA", false},
                           {60'000, "PORTD [1]", true},
                           {60'000, "TXD_PLACA", true},
                       }));
}

TEST(VCDAbrir, RutaImposible) {
  vcd v;
  std::string error;
  EXPECT_FALSE(vcd_abrir(v, "/no/existe/placa.vcd", error));
  EXPECT_EQ(error.rfind("sim: no se puede crear el volcado de ondas /no/existe/placa.vcd: ", 0), 0u) << error;
  vcd_pines(&v, 10, pines{});  // an unopened dump takes calls and writes nothing
  vcd_cerrar(&v, 20);
}

}  // namespace
