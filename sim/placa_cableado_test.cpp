// The board's wiring table against the chip: each output and motor line written as
// the interpreter writes it (its mask into the register of its port) must raise the
// one pin the board's wiring names, and each input pin pulled low must read as its
// line's bit in the register of its port.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cableado.h"
#include "sim/placa.h"

namespace {

// The pins as the board's wiring names them: outputs 1 to 3 down port D (PD4 to
// PD2: PD0 and PD1 carry the link), outputs 4 to 8 up port A (PA3 to PA7), inputs 1
// to 8 on port C (PC0 to PC7, active low), each motor two adjacent pins of port B
// (on, then direction).
const char* const pin_salida[] = {"PD4", "PD3", "PD2", "PA3", "PA4", "PA5", "PA6", "PA7"};
const char* const pin_entrada[] = {"PC0", "PC1", "PC2", "PC3", "PC4", "PC5", "PC6", "PC7"};
const char* const pin_motor[][2] = {{"PB0", "PB1"}, {"PB2", "PB3"}, {"PB4", "PB5"}, {"PB6", "PB7"}};

// The names of the pins of ports A, B and D that are high (port C's are the inputs,
// released high).
std::vector<std::string> altos(const std::array<std::uint8_t, 4>& pines) {
  std::vector<std::string> r;
  for (int puerto = 0; puerto < 4; ++puerto)
    for (int bit = 0; bit < 8 && puerto != puerto_c; ++bit)
      if (pines[static_cast<std::size_t>(puerto)] & (1 << bit))
        r.push_back(std::string("P") + static_cast<char>('A' + puerto) + std::to_string(bit));
  return r;
}

struct CableadoEnLaPlaca : testing::Test {
  placa p;
  void SetUp() override {
    placa_iniciar(p, nullptr);
    // What a run writes first: port D all outputs, port A bit 7 an output.
    placa_escribir(p, 0x1009, 0xFF);  // DDRD
    placa_escribir(p, 0x1026, 0x80);  // PACTL
  }
  // Writes `mascara` into the register of port `npuerto`, every other port at 0,
  // and names the pins that come up.
  std::vector<std::string> escribir(std::int16_t npuerto, std::int16_t mascara) {
    for (std::int16_t q : {puerto_a, puerto_b, puerto_d}) placa_escribir(p, dir_puerto(q), 0);
    placa_escribir(p, dir_puerto(npuerto), static_cast<std::uint8_t>(mascara));
    return altos(placa_pines(p));
  }
};

TEST_F(CableadoEnLaPlaca, CadaSalidaLevantaSuPin) {
  for (std::size_t n = 0; n < bit_salida.size(); ++n) {
    SCOPED_TRACE("SALIDA " + std::to_string(n + 1));
    EXPECT_EQ(escribir(bit_salida[n].npuerto, bit_salida[n].mascara), std::vector<std::string>{pin_salida[n]});
  }
}

TEST_F(CableadoEnLaPlaca, CadaMotorLevantaSusDosPines) {
  for (std::size_t n = 0; n < bit_motor.size(); ++n) {
    SCOPED_TRACE("MOTOR " + std::to_string(n + 1));
    const tipo_bit_mot& m = bit_motor[n];
    EXPECT_EQ(escribir(m.npuerto, m.mascara_on), std::vector<std::string>{pin_motor[n][0]});
    EXPECT_EQ(escribir(m.npuerto, m.mascara_sent), std::vector<std::string>{pin_motor[n][1]});
  }
}

TEST_F(CableadoEnLaPlaca, CadaEntradaSeLeeEnSuBit) {
  for (std::size_t n = 0; n < bit_entrada.size(); ++n) {
    SCOPED_TRACE("ENTRADA " + std::to_string(n + 1));
    // Only the input's own pin pulled low.
    const int bit = pin_entrada[n][2] - '0';
    placa_fijar_entradas(p, static_cast<std::uint8_t>(~(1 << bit)));
    const std::uint8_t leido = placa_leer(p, dir_puerto(bit_entrada[n].npuerto));
    EXPECT_EQ(leido & bit_entrada[n].mascara, 0) << "the active line reads low";
    EXPECT_EQ(leido | bit_entrada[n].mascara, 0xFF) << "every other line reads high";
  }
}

}  // namespace
