#include "sim/interrupciones.h"

#include <array>

namespace {

// Vector offsets of the sources, bit by bit, highest fixed priority first:
// RTI, IC1-IC3, OC1-OC5, TOF, PAOV, PAI, SCI.
constexpr std::array<std::uint16_t, 13> vectores = {0x30, 0x2E, 0x2C, 0x2A, 0x28, 0x26, 0x24,
                                                    0x22, 0x20, 0x1E, 0x1C, 0x1A, 0x16};

// The source that each PSEL value raises; 0 for SPI, IRQ and the reserved code,
// which this board does not have.
constexpr std::array<std::uint16_t, 16> elevada = {
    fuente_tof, fuente_paov, fuente_pai, 0,          fuente_sci, 0,          0,          fuente_rti,
    fuente_ic1, fuente_ic2,  fuente_ic3, fuente_oc1, fuente_oc2, fuente_oc3, fuente_oc4, fuente_oc5,
};

}  // namespace

std::uint16_t interrupcion_elegida(std::uint16_t pendientes, std::uint8_t hprio) {
  if (!pendientes) return 0;
  std::uint16_t arriba = elevada[hprio & 0x0F];
  if (pendientes & arriba) pendientes = arriba;
  for (std::size_t i = 0; i < vectores.size(); ++i)
    if (pendientes & (1u << i)) return vectores[i];
  return 0;
}
