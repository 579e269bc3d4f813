// The console's lines as the page gets them: cut at line ends, carriage returns
// dropped, pieces in their colours, numbered, the last 5000 kept.
#include "pagina/traza_consola.h"

#include <gtest/gtest.h>

namespace {

void tomar(int color, const std::string& s) { traza_consola_tomar(color, s.data(), s.size()); }

TEST(TrazaConsola, LasLineasSeCortanEnSusFinesConSusColores) {
  std::uint64_t antes = traza_ultima();
  tomar(14, "Linea 4: ");
  EXPECT_EQ(traza_ultima(), antes);  // not ended yet
  tomar(9, "SALIDA(1,");
  tomar(9, "ON);\n\r");
  tomar(7, "\n\rPrograma terminado\n\n\r");
  auto l = traza_desde(antes);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0].n, antes + 1);
  EXPECT_EQ(linea_traza_json(l[0]),
            "{\"n\":" + std::to_string(antes + 1) +
                ",\"partes\":[{\"c\":14,\"t\":\"Linea 4: \"},{\"c\":9,\"t\":\"SALIDA(1,ON);\"}]}");
  EXPECT_TRUE(l[1].partes.empty());
  EXPECT_EQ(linea_traza_json(l[2]), "{\"n\":" + std::to_string(antes + 3) +
                                        ",\"partes\":[{\"c\":7,\"t\":\"Programa terminado\"}]}");
  EXPECT_TRUE(traza_desde(antes + 4).empty());
  EXPECT_EQ(traza_desde(antes + 2).size(), 2u);
}

TEST(TrazaConsola, SoloSeGuardanLasUltimasLineas) {
  std::uint64_t antes = traza_ultima();
  for (int i = 1; i <= 6000; ++i) tomar(9, "SALIDA(" + std::to_string(i) + ",ON);\n");
  auto l = traza_desde(0);
  ASSERT_EQ(l.size(), traza_lineas_guardadas);
  EXPECT_EQ(l.back().n, antes + 6000);
  EXPECT_EQ(l.front().n, antes + 6000 - traza_lineas_guardadas + 1);
  EXPECT_EQ(l.front().partes[0].second, "SALIDA(1001,ON);");
  // A page that asks from a line no longer kept gets what is kept, at most as many as it asks.
  EXPECT_EQ(traza_desde(antes + 10).size(), traza_lineas_guardadas);
  auto pocas = traza_desde(antes + 10, 3);
  ASSERT_EQ(pocas.size(), 3u);
  EXPECT_EQ(pocas.back().n, antes + 6000);
}

TEST(TrazaConsola, ElTextoEsSiempreJsonValido) {
  const struct {
    std::string texto, json;
  } casos[] = {
      {"Versión \"1\" \\", "\"Versión \\\"1\\\" \\\\\""},
      {"a\tb\x01", "\"a\\tb\\u0001\""},
      {"\xC3", "\"\xEF\xBF\xBD\""},          // a letter cut short
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate written as UTF-8
      {"\u2588\u2591", "\"\u2588\u2591\""},  // the progress bar's cells
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(cadena_json(c.texto), c.json);
  }
}

}  // namespace
