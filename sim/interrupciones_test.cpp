// The order in which the chip serves its maskable interrupt sources: the fixed
// priorities, and the one source that HPRIO's PSEL bits raise above them.
#include "sim/interrupciones.h"

#include <gtest/gtest.h>

namespace {

TEST(Interrupciones, OrdenFijoYElevadaPorPSEL) {
  const struct {
    const char* nombre;
    std::uint16_t pendientes;
    std::uint8_t hprio;
    std::uint16_t vector;
  } casos[] = {
      {"none", 0, 0x05, 0},
      {"SCI alone", fuente_sci, 0x05, 0x16},
      {"RTI before IC1", fuente_ic1 | fuente_rti, 0x05, 0x30},
      {"OC2 before TOF", fuente_tof | fuente_oc2, 0x05, 0x26},
      {"OC5 before TOF", fuente_tof | fuente_oc5, 0x05, 0x20},
      {"PAOV before PAI before SCI", fuente_sci | fuente_pai | fuente_paov, 0x05, 0x1C},
      {"IC3 before OC1", fuente_oc1 | fuente_ic3, 0x05, 0x2A},
      {"PSEL 0000 raises TOF", fuente_tof | fuente_rti, 0x00, 0x1E},
      {"PSEL 0100 raises the SCI", fuente_sci | fuente_oc1, 0x04, 0x16},
      {"PSEL 1111 raises OC5", fuente_oc5 | fuente_oc4 | fuente_rti, 0x0F, 0x20},
      {"a raised source not pending leaves the order", fuente_oc4 | fuente_tof, 0x0F, 0x22},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(interrupcion_elegida(c.pendientes, c.hprio), c.vector);
  }
}

}  // namespace
