// The timer system alone, advanced by hand: the counts, flags and pin actions that
// the reference manual gives for each of its parts.
#include "sim/temporizador.h"

#include <gtest/gtest.h>

namespace {

constexpr auto reg_toc2 = static_cast<std::uint8_t>(reg_toc1 + 2);

struct Temporizador : testing::Test {
  temporizador t;
  void SetUp() override { temporizador_reset(t, true, true); }
  void hasta(std::uint64_t ciclo) {
    ASSERT_GE(ciclo, t.ciclos);
    temporizador_avanzar(t, ciclo - t.ciclos);
  }
  void escribir16(std::uint8_t reg, std::uint16_t v) {
    temporizador_escribir(t, reg, static_cast<std::uint8_t>(v >> 8));
    temporizador_escribir(t, static_cast<std::uint8_t>(reg + 1), static_cast<std::uint8_t>(v));
  }
  std::uint16_t leer16(std::uint8_t reg) {
    return static_cast<std::uint16_t>(temporizador_leer(t, reg) << 8 | temporizador_leer(t, static_cast<std::uint8_t>(reg + 1)));
  }
};

TEST_F(Temporizador, PreescalaYDesbordamiento) {
  for (std::uint8_t pr = 0; pr < 4; ++pr) {
    SCOPED_TRACE(static_cast<int>(pr));
    const std::uint64_t p = std::uint64_t{1} << (pr == 0 ? 0 : pr + 1);  // 1, 4, 8, 16
    temporizador_reset(t, true, true);
    temporizador_escribir(t, reg_tmsk2, pr);
    hasta(1000);
    EXPECT_EQ(leer16(reg_tcnt), 1000 / p);
    hasta(0x10000 * p - 1);
    EXPECT_EQ(leer16(reg_tcnt), 0xFFFF);
    EXPECT_FALSE(temporizador_leer(t, reg_tflg2) & tflg2_tof);
    hasta(0x10000 * p);
    EXPECT_EQ(leer16(reg_tcnt), 0x0000);
    EXPECT_TRUE(temporizador_leer(t, reg_tflg2) & tflg2_tof) << "TOF as the counter passes $FFFF to $0000";
  }
}

TEST_F(Temporizador, BitsProtegidosSoloAlPrincipioEnModoNormal) {
  const struct {
    const char* nombre;
    bool especial;
    std::uint64_t primera, segunda;  // cycles of two writes, PR 1 then PR 2 (0: none)
    std::uint8_t pr;                 // what stays
  } casos[] = {
      {"normal, within 64 cycles", false, 10, 0, 1},
      {"normal, at cycle 64", false, 64, 0, 0},
      {"normal, only the first write", false, 10, 20, 1},
      {"bootstrap, any time", true, 100000, 0, 1},
      {"bootstrap, again and again", true, 10, 100000, 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    temporizador_reset(t, true, c.especial);
    hasta(c.primera);
    temporizador_escribir(t, reg_tmsk2, 0x01);
    temporizador_escribir(t, reg_option, 0x01);
    if (c.segunda) {
      hasta(c.segunda);
      temporizador_escribir(t, reg_tmsk2, 0x02);
      temporizador_escribir(t, reg_option, 0x02);
    }
    EXPECT_EQ(temporizador_leer(t, reg_tmsk2) & 0x03, c.pr);
    EXPECT_EQ(temporizador_leer(t, reg_option) & 0x03, c.pr) << "CR1:CR0 are protected alike";
  }
}

TEST_F(Temporizador, BanderasSeBorranEscribiendoUnos) {
  // Every TOCx starts at $FFFF: all five compares match as TCNT reaches it.
  hasta(0xFFFF);
  EXPECT_EQ(temporizador_leer(t, reg_tflg1), 0xF8);
  temporizador_escribir(t, reg_tflg1, 0x20);
  EXPECT_EQ(temporizador_leer(t, reg_tflg1), 0xD8);
  temporizador_escribir(t, reg_tflg1, 0x00);
  EXPECT_EQ(temporizador_leer(t, reg_tflg1), 0xD8);
  hasta(0x10000);
  EXPECT_EQ(temporizador_leer(t, reg_tflg2), tflg2_tof | tflg2_rtif);
  temporizador_escribir(t, reg_tflg2, tflg2_rtif);
  EXPECT_EQ(temporizador_leer(t, reg_tflg2), tflg2_tof);
}

TEST_F(Temporizador, AccionesDeLasComparaciones) {
  const struct {
    const char* nombre;
    std::uint8_t porta;  // written first
    std::uint8_t tctl1, oc1m, oc1d;
    std::uint16_t toc1, toc2_5;  // TOC1; TOC2 to TOC5
    std::uint8_t despues;  // port A pins after cycle 200 (DDRA7 on)
  } casos[] = {
      {"OC2 toggles PA6", 0x00, 0x40, 0, 0, 0xFFFF, 150, 0x40},
      {"OC2 clears PA6", 0x40, 0x80, 0, 0, 0xFFFF, 150, 0x00},
      {"OC2 sets PA6", 0x00, 0xC0, 0, 0, 0xFFFF, 150, 0x40},
      {"OC3 to OC5 clear PA5, toggle PA4, set PA3", 0x20, 0x27, 0, 0, 0xFFFF, 150, 0x18},
      {"OC1 drives PA7 to PA3 through OC1M and OC1D", 0x00, 0, 0xF8, 0xA8, 150, 0xFFFF, 0xA8},
      {"OC1 leaves pins outside OC1M", 0x78, 0, 0x80, 0x00, 150, 0xFFFF, 0x78},
      {"OC1 wins over OC2 on the same pin at once", 0x00, 0x80, 0x40, 0x40, 150, 150, 0x40},
      {"a later OC2 overrides OC1", 0x00, 0x80, 0x40, 0x40, 150, 180, 0x00},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    temporizador_reset(t, true, true);
    temporizador_escribir(t, reg_pactl, pactl_ddra7);
    temporizador_escribir(t, 0x00, c.porta);
    temporizador_escribir(t, reg_tctl1, c.tctl1);
    temporizador_escribir(t, reg_oc1m, c.oc1m);
    temporizador_escribir(t, reg_oc1d, c.oc1d);
    escribir16(reg_toc1, c.toc1);
    for (int i = 1; i < 5; ++i) escribir16(static_cast<std::uint8_t>(reg_toc1 + 2 * i), c.toc2_5);
    hasta(149);
    EXPECT_EQ(temporizador_porta(t) & 0xF8, c.porta) << "nothing before the match";
    hasta(200);
    EXPECT_EQ(temporizador_porta(t) & 0xF8, c.despues);
  }
}

// The comparator matches on every E cycle of an equal count: a TOCx written with the
// count that TCNT still holds matches in that count, not a whole wrap later.
TEST_F(Temporizador, ComparacionEscritaConLaCuentaEnCurso) {
  const struct {
    const char* nombre;
    std::uint8_t pr;
    std::uint64_t escritura;  // the cycle of the write of TOC2 with the TCNT of that cycle
    std::uint64_t igual;      // the cycle of the match
  } casos[] = {
      {"E / 4, inside the count", 1, 4 * 100 + 1, 4 * 100 + 2},
      {"E / 8, on the count's first cycle", 2, 8 * 100, 8 * 100 + 1},
      {"E / 16, inside the count", 3, 16 * 100 + 5, 16 * 100 + 6},
      {"E / 4, on the count's last cycle: the count ends first", 1, 4 * 100 + 3, 4 * (100 + 0x10000)},
      {"E / 1: the count has moved on", 0, 1000, 1000 + 0x10000},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    temporizador_reset(t, true, true);
    temporizador_escribir(t, reg_tmsk2, c.pr);
    temporizador_escribir(t, reg_tctl1, 0x40);  // OC2 toggles PA6
    hasta(c.escritura);
    const std::uint16_t cuenta = leer16(reg_tcnt);
    escribir16(reg_toc2, cuenta);
    hasta(c.igual - 1);
    EXPECT_FALSE(temporizador_leer(t, reg_tflg1) & 0x40) << "no match before";
    hasta(c.igual);
    EXPECT_TRUE(temporizador_leer(t, reg_tflg1) & 0x40);
    EXPECT_EQ(temporizador_porta(t) & 0x40, 0x40) << "the pin action comes with the flag";
    EXPECT_EQ(leer16(reg_tcnt), cuenta);
  }
}

// Within one count the comparator matches once; a write to TOCx arms it again.
TEST_F(Temporizador, ComparacionUnaVezPorCuentaHastaOtraEscritura) {
  temporizador_escribir(t, reg_tmsk2, 3);  // E / 16
  hasta(16 * 100 + 1);
  escribir16(reg_toc2, 100);
  hasta(16 * 100 + 2);
  temporizador_escribir(t, reg_tflg1, 0x40);
  hasta(16 * 100 + 8);
  EXPECT_FALSE(temporizador_leer(t, reg_tflg1) & 0x40) << "clearing the flag does not match again";
  escribir16(reg_toc2, 100);
  hasta(16 * 100 + 9);
  EXPECT_TRUE(temporizador_leer(t, reg_tflg1) & 0x40) << "a new write matches in the same count";
}

TEST_F(Temporizador, ForzadoYEscriturasDelPuerto) {
  temporizador_escribir(t, reg_tctl1, 0x40);  // OC2 toggles PA6
  temporizador_escribir(t, reg_cforc, 0x40);
  EXPECT_EQ(temporizador_porta(t), 0x40) << "the forced action happens";
  EXPECT_EQ(temporizador_leer(t, reg_tflg1), 0x00) << "without its flag";
  EXPECT_EQ(temporizador_leer(t, reg_cforc), 0x00);
  // A pin that OC2 holds ignores PORTA; the others follow it.
  temporizador_escribir(t, 0x00, 0x20);
  EXPECT_EQ(temporizador_porta(t), 0x60);
  temporizador_escribir(t, reg_tctl1, 0x00);
  temporizador_escribir(t, 0x00, 0x00);
  EXPECT_EQ(temporizador_porta(t), 0x00);
}

TEST_F(Temporizador, CapturaDeEntrada) {
  const struct {
    const char* nombre;
    std::uint8_t tctl2;
    int pin;
    std::uint16_t tic;  // 0: no capture
  } casos[] = {
      {"IC1 on PA2, rising edge", 0x10, 2, 100},
      {"IC1 on PA2, falling edge", 0x20, 2, 300},
      {"IC1 on PA2, either edge (the last)", 0x30, 2, 300},
      {"IC1 disabled", 0x00, 2, 0},
      {"IC2 on PA1, rising edge", 0x04, 1, 100},
      {"IC3 on PA0, falling edge", 0x02, 0, 300},
      {"IC1 does not see PA1", 0x10, 1, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    temporizador_reset(t, true, true);
    temporizador_escribir(t, reg_tctl2, c.tctl2);
    hasta(100);
    temporizador_fijar_pin(t, c.pin, true);
    hasta(300);
    temporizador_fijar_pin(t, c.pin, false);
    EXPECT_EQ(temporizador_porta(t) & 0x07, 0);
    const int canal = c.tctl2 & 0x30 ? 0 : c.tctl2 & 0x0C ? 1 : 2;
    const auto bandera = static_cast<std::uint8_t>(0x04 >> canal);
    EXPECT_EQ(temporizador_leer(t, reg_tflg1) & 0x07, c.tic ? bandera : 0);
    if (c.tic) {
      EXPECT_EQ(leer16(static_cast<std::uint8_t>(reg_tic1 + 2 * canal)), c.tic);
    }
  }
}

TEST_F(Temporizador, InterrupcionDeTiempoReal) {
  for (std::uint8_t rtr = 0; rtr < 4; ++rtr) {
    SCOPED_TRACE(static_cast<int>(rtr));
    const std::uint64_t periodo = std::uint64_t{8192} << rtr;  // 4.096 ms to 32.768 ms at E = 2 MHz
    temporizador_reset(t, true, true);
    temporizador_escribir(t, reg_pactl, rtr);
    hasta(periodo - 1);
    EXPECT_FALSE(temporizador_leer(t, reg_tflg2) & tflg2_rtif);
    hasta(periodo);
    EXPECT_TRUE(temporizador_leer(t, reg_tflg2) & tflg2_rtif);
    temporizador_escribir(t, reg_tflg2, tflg2_rtif);
    hasta(2 * periodo - 1);
    EXPECT_FALSE(temporizador_leer(t, reg_tflg2) & tflg2_rtif);
    hasta(2 * periodo);
    EXPECT_TRUE(temporizador_leer(t, reg_tflg2) & tflg2_rtif);
  }
}

TEST_F(Temporizador, AcumuladorDePulsosPorFlancos) {
  // Event counting on falling edges of PA7 (PEDGE 0).
  temporizador_escribir(t, reg_pactl, pactl_paen);
  temporizador_escribir(t, reg_pacnt, 0xFE);
  for (int i = 0; i < 2; ++i) {
    temporizador_fijar_pin(t, 7, true);
    hasta(t.ciclos + 10);
    temporizador_fijar_pin(t, 7, false);
    hasta(t.ciclos + 10);
  }
  EXPECT_EQ(temporizador_leer(t, reg_pacnt), 0x00);
  EXPECT_EQ(temporizador_leer(t, reg_tflg2), tflg2_paif | tflg2_paovf);
  // Rising edges with PEDGE 1.
  temporizador_escribir(t, reg_tflg2, 0xF0);
  temporizador_escribir(t, reg_pactl, pactl_paen | pactl_pedge);
  temporizador_fijar_pin(t, 7, true);
  EXPECT_EQ(temporizador_leer(t, reg_pacnt), 0x01);
  EXPECT_EQ(temporizador_leer(t, reg_tflg2), tflg2_paif);
}

TEST_F(Temporizador, AcumuladorDePulsosPorTiempo) {
  const struct {
    const char* nombre;
    std::uint8_t pactl;
    bool alto;  // PA7 during the gate
  } casos[] = {
      {"counts while PA7 is high, PEDGE 0", pactl_paen | pactl_pamod, true},
      {"counts while PA7 is low, PEDGE 1", pactl_paen | pactl_pamod | pactl_pedge, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    temporizador_reset(t, true, true);
    temporizador_fijar_pin(t, 7, !c.alto);
    temporizador_escribir(t, reg_pactl, c.pactl);
    hasta(6400);
    EXPECT_EQ(temporizador_leer(t, reg_pacnt), 0) << "gate closed";
    temporizador_fijar_pin(t, 7, c.alto);
    hasta(6400 + 64 * 10);
    EXPECT_EQ(temporizador_leer(t, reg_pacnt), 10) << "one count every 64 E cycles";
    EXPECT_FALSE(temporizador_leer(t, reg_tflg2) & tflg2_paif);
    temporizador_fijar_pin(t, 7, !c.alto);
    EXPECT_TRUE(temporizador_leer(t, reg_tflg2) & tflg2_paif) << "the edge that closes the gate";
    // Overflow after 256 counts of an open gate.
    temporizador_escribir(t, reg_pacnt, 0xFF);
    temporizador_fijar_pin(t, 7, c.alto);
    hasta(t.ciclos + 64);
    EXPECT_EQ(temporizador_leer(t, reg_pacnt), 0);
    EXPECT_TRUE(temporizador_leer(t, reg_tflg2) & tflg2_paovf);
  }
}

TEST_F(Temporizador, PerroGuardian) {
  for (std::uint8_t cr = 0; cr < 4; ++cr) {
    SCOPED_TRACE(static_cast<int>(cr));
    const std::uint64_t plazo = ciclos_cop << (2 * cr);  // 16.384 ms to 1.049 s
    temporizador_reset(t, false, true);
    temporizador_escribir(t, reg_option, cr);
    hasta(plazo - 1);
    EXPECT_FALSE(t.cop_vencido) << "out of reset the whole divider chain starts afresh";
    hasta(plazo);
    EXPECT_TRUE(t.cop_vencido);

    // Served at a cycle between two E/2^15 ticks: the time-out comes no sooner than
    // the nominal period and at most one tick later.
    temporizador_reset(t, false, true);
    temporizador_escribir(t, reg_option, cr);
    const std::uint64_t servicio = 1000;
    hasta(servicio);
    temporizador_escribir(t, reg_coprst, 0x55);
    temporizador_escribir(t, reg_coprst, 0xAA);
    hasta(servicio + plazo);
    EXPECT_FALSE(t.cop_vencido);
    hasta(servicio + plazo + ciclos_cop);
    EXPECT_TRUE(t.cop_vencido);
  }
}

TEST_F(Temporizador, PerroGuardianSoloConLaSecuencia) {
  const struct {
    const char* nombre;
    bool nocop;
    std::uint8_t primero, segundo;
    bool vence;  // at the first tick after the nominal period from reset
  } casos[] = {
      {"$55 then $AA clears it", false, 0x55, 0xAA, false},
      {"$AA alone does not", false, 0x00, 0xAA, true},
      {"$AA then $55 does not", false, 0xAA, 0x55, true},
      {"NOCOP: never", true, 0x00, 0x00, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    temporizador_reset(t, c.nocop, true);
    hasta(20000);
    temporizador_escribir(t, reg_coprst, c.primero);
    temporizador_escribir(t, reg_coprst, c.segundo);
    hasta(ciclos_cop);
    EXPECT_EQ(t.cop_vencido, c.vence);
  }
}

}  // namespace
