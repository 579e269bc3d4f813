#include "sim/firmware.h"

#include <algorithm>

#include "sim/placa.h"

namespace {

constexpr std::uint16_t reg(std::uint8_t r) { return static_cast<std::uint16_t>(registros_inicio + r); }

// The firmware's BAUD value: prescaler 4, divider 4, E / 256 = 7812.5 baud.
constexpr std::uint8_t baud_arranque = 0x22;

// E cycles the firmware takes to handle a byte (its polling loop and store).
constexpr std::uint64_t ciclos_por_byte = 20;

void empezar(placa& p, std::uint8_t byte_inicio, std::uint16_t pc) {
  traza_valor(p.tr, placa_ahora(p), "boot", byte_inicio);
  placa_ejecutar(p, pc);
}

// The start byte decides what the chip does; any other byte is ignored.
void byte_inicio(placa& p, std::uint8_t b) {
  switch (b) {
    case 0xFF:
      traza_valor(p.tr, placa_ahora(p), "boot", b);
      p.fw.f = firmware::fase::carga;
      p.fw.cargados = 0;
      break;
    case 0x00: empezar(p, b, eeprom_inicio); break;
    case 0x55: empezar(p, b, 0x0000); break;
    default: break;
  }
}

}  // namespace

void firmware_arrancar(placa& p) {
  p.fw = firmware{};
  p.modo = modo_placa::firmware;
  placa_escribir(p, reg(reg_baud), baud_arranque);
  // Setting SBK and clearing it again sends one break character.
  placa_escribir(p, reg(reg_sccr2), sccr2_te | sccr2_re | sccr2_sbk);
  placa_escribir(p, reg(reg_sccr2), sccr2_te | sccr2_re);
}

void firmware_paso(placa& p, instante hasta) {
  firmware& fw = p.fw;
  if (fw.eco_pendiente) {
    if (!(placa_leer(p, reg(reg_scsr)) & scsr_tdre)) {
      p.ciclos += 1;
    } else {
      placa_escribir(p, reg(reg_scdr), fw.eco);
      fw.eco_pendiente = false;
      if (fw.cargados == 256) {
        placa_ejecutar(p, 0x0000);  // its boot event was traced when 0xFF arrived
        return;
      }
    }
  } else if (placa_leer(p, reg(reg_scsr)) & scsr_rdrf) {
    std::uint8_t b = placa_leer(p, reg(reg_scdr));
    p.ciclos += ciclos_por_byte;
    if (fw.f == firmware::fase::espera) {
      byte_inicio(p, b);
      return;
    }
    p.ram[static_cast<std::size_t>(fw.cargados++)] = b;
    fw.eco = b;
    fw.eco_pendiente = true;
    return;
  }
  // Nothing to do until the SCI changes.
  p.ciclos = std::max(p.ciclos + 1, ciclo_desde(std::min(sci_proximo_cambio(p.s), hasta)));
}
