// The page's JSON bodies: what is taken, and what is refused whole.
#include "pagina/json_plano.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonPlano, TomaUnObjetoPlanoDeCadenasYPalabras) {
  std::map<std::string, valor_json> c;
  ASSERT_TRUE(leer_objeto_json(
      R"( {"nombre": "a.vlk", "texto": "L\u00ednea\n\"1\"\t\\ \ud83d\ude00 ñ", "version": null, "reemplazar": true, "n": -1.5e3} )",
      c));
  EXPECT_EQ(c["nombre"].texto, "a.vlk");
  EXPECT_EQ(c["texto"].texto, "Línea\n\"1\"\t\\ \xF0\x9F\x98\x80 ñ");
  EXPECT_EQ(c["version"].t, valor_json::tipo::nulo);
  EXPECT_EQ(c["reemplazar"].t, valor_json::tipo::verdadero);
  EXPECT_EQ(c["n"].t, valor_json::tipo::numero);
  ASSERT_TRUE(leer_objeto_json("{}", c));
  EXPECT_TRUE(c.empty());
}

TEST(JsonPlano, RechazaTodoLoDemas) {
  for (const char* s : {"", "[]", "{", "{\"a\":1", "{\"a\":1,}", "{\"a\" 1}", "{\"a\":{\"b\":1}}", "{\"a\":[1]}",
                        "{\"a\":1,\"a\":2}", "{\"a\":\"x\n\"}", "{\"a\":\"\\x\"}", "{\"a\":\"\\ud800\"}",
                        "{\"a\":\"\\udc00\"}", "{\"a\":\"\xC3\"}", "{\"a\":\"\xC0\xAF\"}", "{\"a\":tru}",
                        "{\"a\":1} x", "nombre=a.vlk&texto=x", "{a:1}"}) {
    SCOPED_TRACE(s);
    std::map<std::string, valor_json> c;
    EXPECT_FALSE(leer_objeto_json(s, c));
  }
}

}  // namespace
