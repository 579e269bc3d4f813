#include "platform/mensaje_error.h"

#include <gtest/gtest.h>

namespace {

const char* const punteros[] = {"uno", "dos", "tres"};
const char ranuras[][8] = {"uno", "", "tres"};

TEST(MensajeError, CodigoNEsLaRanuraNMenosUnoYNadaFueraDeLaTabla) {
  const struct {
    std::int16_t codigo;
    const char* texto;  // null: no message
  } casos[] = {{1, "uno"}, {2, "dos"}, {3, "tres"}, {0, nullptr}, {4, nullptr}, {-1, nullptr}, {-32768, nullptr}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    const char* m = mensaje_error<3>(punteros, c.codigo);
    if (c.texto)
      EXPECT_STREQ(m, c.texto);
    else
      EXPECT_EQ(m, nullptr);
  }
}

TEST(MensajeError, RanurasFijasDanSuTextoYUnaVaciaEsVaciaNoNula) {
  EXPECT_EQ(mensaje_error<3>(ranuras, 1), ranuras[0]);
  ASSERT_NE(mensaje_error<3>(ranuras, 2), nullptr);
  EXPECT_STREQ(mensaje_error<3>(ranuras, 2), "");
  EXPECT_EQ(mensaje_error<3>(ranuras, 3), ranuras[2]);
  EXPECT_EQ(mensaje_error<3>(ranuras, 0), nullptr);
  EXPECT_EQ(mensaje_error<3>(ranuras, 4), nullptr);
}

}  // namespace
