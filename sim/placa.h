// The VELKO board around its 68HC11: the memory map (internal RAM, register block,
// EEPROM, the bootstrap vectors), ports A to D, the timer system, power and reset,
// and the time that the chip has lived since the line opened, in E cycles.
#pragma once

#include <array>
#include <cstdint>

#include "sim/cpu.h"
#include "sim/eeprom.h"
#include "sim/firmware.h"
#include "sim/sci.h"
#include "sim/temporizador.h"
#include "sim/traza.h"

inline constexpr std::uint16_t registros_inicio = 0x1000;
inline constexpr std::uint16_t registros_tam = 0x40;
inline constexpr std::uint16_t vectores_arranque = 0xBFC0;

// Register offsets of the ports.
enum : std::uint8_t {
  reg_porta = 0x00, reg_pioc = 0x02, reg_portc = 0x03, reg_portb = 0x04, reg_portcl = 0x05,
  reg_ddrc = 0x07, reg_portd = 0x08, reg_ddrd = 0x09, reg_spcr = 0x28, reg_hprio = 0x3C,
  reg_init = 0x3D, reg_test1 = 0x3E, reg_config = 0x3F,
};

// HPRIO, TEST1 and CONFIG bits.
enum : std::uint8_t { hprio_smod = 0x40, hprio_psel = 0x0F, test1_disr = 0x08, config_nocop = 0x04 };

// Offset of the COP failure vector in the vector table.
inline constexpr std::uint16_t vector_cop = 0x3A;

enum class modo_placa : std::uint8_t {
  apagada,
  reset,     // held in reset (DTR high)
  firmware,  // the bootstrap firmware has the chip
  programa,  // the core runs code from memory
};

struct vcd;

struct placa {
  cpu6811 cpu;
  std::array<std::uint8_t, 256> ram{};
  std::array<std::uint8_t, registros_tam> registros{};  // registers without behaviour of their own
  sci s;
  eeprom e;
  temporizador t;
  firmware fw;
  traza* tr = nullptr;
  vcd* ondas = nullptr;  // the waveform being recorded, if any

  std::uint8_t entradas = 0xFF;  // the level of the port C pins: inputs are active low
  // The CONFIG cell: EEPROM, so it outlives resets and power; the register takes it at reset.
  std::uint8_t config = 0x0D;  // EEPROM on, no COP
  std::uint8_t portb = 0, portc = 0, ddrc = 0, portd = 0, ddrd = 0;

  std::uint64_t ciclos = 0;  // E cycles since the line opened

  // While the core runs (a stretch of instructions between two things the board must
  // look at), the board's time and the timer lag behind it, and are brought up to a
  // register access's own cycle when it comes: the core's cycle plus `desfase`.
  bool en_marcha = false;
  std::uint64_t desfase = 0;

  // Idle loops are skipped unless `saltar` is off (a benchmark's baseline does that).
  bool saltar = true;
  std::uint64_t ocio_hasta = 0;       // the chip stays idle by itself until this cycle; 0: busy
  std::uint64_t ciclos_saltados = 0;  // cycles applied at once rather than run
  modo_placa modo = modo_placa::apagada;
  bool dtr = false;
};

inline instante placa_ahora(const placa& p) { return static_cast<instante>(p.ciclos) * ns_por_ciclo; }

// Whether new boards skip idle loops; off only to measure what skipping saves.
extern bool placa_saltos_por_omision;

// A board at time 0, switched off, the EEPROM erased, tracing to `tr` (may be null).
void placa_iniciar(placa& p, traza* tr);

// Power: on with DTR low the chip starts its bootstrap firmware; with DTR high it
// waits in reset. Off loses the internal RAM and releases the line.
void placa_encender(placa& p);
void placa_apagar(placa& p);

// The reset line follows DTR: high holds the chip in reset, the drop starts the firmware.
void placa_fijar_dtr(placa& p, bool alto);

// A reset pulse (the reset button): the chip restarts its firmware unless DTR still holds it.
void placa_pulsar_reset(placa& p);

// Powers the board on as an earlier download left it: the 256 bytes of `imagen` in
// RAM, running from $0000 with the SCI as the firmware leaves it.
void placa_encender_cargada(placa& p, const std::uint16_t* imagen);

// The level of the pins of ports A to D as a probe on the board would see them: port C
// mixes the outputs DDRC selects with the input lines, port D keeps its outputs PD2-PD5.
std::array<std::uint8_t, 4> placa_pines(const placa& p);

// The level of the input pins; a change is traced as `entradas` with the new level.
void placa_fijar_entradas(placa& p, std::uint8_t nivel);

// From now on the pins, DTR and both serial wires are recorded into `v` as they change.
void placa_grabar_ondas(placa& p, vcd& v);

// The outside drives the port A input pin PA`bit` (0 to 2, or 7) to `alto`, now.
void placa_fijar_pin_a(placa& p, int bit, bool alto);

// Runs the chip until its time reaches `hasta`.
void placa_avanzar(placa& p, instante hasta);

// The maskable interrupt sources asking now, the I bit aside (see interrupciones.h),
// with the SCI as it was last brought up to date.
std::uint16_t placa_fuentes_pendientes(const placa& p);

// Until when, left alone (no byte from the PC, no scenario event), the board does
// nothing but wait: `siempre` while off or held in reset, its current time while busy.
instante placa_ociosa_hasta(const placa& p);

// The bus as the core sees it.
std::uint8_t placa_leer(placa& p, std::uint16_t dir);
void placa_escribir(placa& p, std::uint16_t dir, std::uint8_t valor);

// Starts the core at `pc` in bootstrap mode, stack at $00FF, SCI as it is.
void placa_ejecutar(placa& p, std::uint16_t pc);
