#include "interp/mapa_io.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An operation on the shadow copy: an output (motor false) or a motor, and its state code.
struct paso {
  bool es_motor;
  std::int16_t numero;
  std::int16_t estado;
  std::array<byte, 4> puertos;  // A, B, C, D after the step
};

struct secuencia {
  const char* nombre;
  std::vector<paso> pasos;
};
// Shown by name in test listings.
void PrintTo(const secuencia& c, std::ostream* os) { *os << c.nombre; }

class copia_de_puertos : public ::testing::TestWithParam<secuencia> {};

// Without a connection to the board nothing is sent, but the copy changes all the same.
TEST_P(copia_de_puertos, CambiaSoloLosBitsDeLaLinea) {
  reiniciar_puertos();
  int k = 0;
  for (const paso& p : GetParam().pasos) {
    SCOPED_TRACE(k++);
    if (p.es_motor)
      motor(p.numero, p.estado);
    else
      salida(p.numero, p.estado);
    EXPECT_EQ(puerto, p.puertos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    MapaIo, copia_de_puertos,
    ::testing::Values(
        secuencia{"salidas_1_y_2", {{false, 1, 1, {0, 0, 0, 0x10}}, {false, 2, 1, {0, 0, 0, 0x18}}, {false, 1, 0, {0, 0, 0, 0x08}}}},
        secuencia{"salidas_8_y_4", {{false, 8, 1, {0x80, 0, 0, 0}}, {false, 4, 1, {0x88, 0, 0, 0}}}},
        secuencia{"todas_las_salidas",
                  {{false, 1, 1, {0, 0, 0, 0x10}},
                   {false, 2, 1, {0, 0, 0, 0x18}},
                   {false, 3, 1, {0, 0, 0, 0x1C}},
                   {false, 4, 1, {0x08, 0, 0, 0x1C}},
                   {false, 5, 1, {0x18, 0, 0, 0x1C}},
                   {false, 6, 1, {0x38, 0, 0, 0x1C}},
                   {false, 7, 1, {0x78, 0, 0, 0x1C}},
                   {false, 8, 1, {0xF8, 0, 0, 0x1C}},
                   {false, 6, 0, {0xD8, 0, 0, 0x1C}}}},
        secuencia{"estado_desconocido_no_cambia", {{false, 1, 1, {0, 0, 0, 0x10}}, {false, 1, 2, {0, 0, 0, 0x10}}, {true, 1, 3, {0, 0, 0, 0x10}}}},
        secuencia{"motor_1_conserva_el_sentido", {{true, 1, 1, {0, 0x03, 0, 0}}, {true, 1, 0, {0, 0x02, 0, 0}}, {true, 1, 2, {0, 0x01, 0, 0}}}},
        secuencia{"motor_2_con_el_1_a_la_izquierda", {{true, 1, 2, {0, 0x01, 0, 0}}, {true, 2, 1, {0, 0x0D, 0, 0}}}},
        secuencia{"motores_3_y_4", {{true, 3, 1, {0, 0x30, 0, 0}}, {true, 4, 2, {0, 0x70, 0, 0}}, {true, 4, 1, {0, 0xF0, 0, 0}}, {true, 3, 0, {0, 0xE0, 0, 0}}}},
        secuencia{"numeros_fuera_de_tabla_no_tocan_nada", {{false, 0, 1, {0, 0, 0, 0}}, {false, 9, 1, {0, 0, 0, 0}}, {true, 0, 1, {0, 0, 0, 0}}, {true, 5, 1, {0, 0, 0, 0}}}}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
