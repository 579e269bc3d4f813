// The command line as a user types it: help, every refused form, and the forms
// that go on to open the port.
#include <gtest/gtest.h>

#include "tests/velko_prueba.h"

namespace {

constexpr const char* inicio_banner = "\r\n\nINTVELKO Versión 1.0 ";
constexpr const char* sin_puerto = "No se ha especificado puerto. Utilice intvelko -h para obtener ayuda\n\r";
constexpr const char* demasiados = "Demasiados parametros. Utilice intvelko -h para obtener ayuda\n\r";
constexpr const char* ayuda =
    "Sintaxis: intvelko puerto [programa]\n\n\r"
    "El parámetro puerto especifica el puerto donde se encuentra\n\r"
    "la tarjeta VELKO.Este parametro es de la forma:\n\r"
    "     -comx  :  siendo x un número entre 1,2,3 ó 4. Utilizar el\n\r"
    "               puerto x. (com1, com2, com3 ó com4)\n\r"
    "\n\n\r"
    "Ejemplo:  intvelko -com2 prueba.vlk\n\n\r"
    "En este ejemplo el puerto empleado es el com2 y el programa\n\r"
    "que se ejecuta es prueba.vlk \n\n\r";

struct caso_rechazo {
  const char* nombre;
  std::vector<std::string> argumentos;
  std::string mensaje;  // the last thing on the screen
};
// Shown by name in test listings.
void PrintTo(const caso_rechazo& c, std::ostream* os) { *os << c.nombre; }

class rechazo : public ::testing::TestWithParam<caso_rechazo> {};

TEST_P(rechazo, ImprimeSoloElBannerYElMensajeYTerminaConCero) {
  const caso_rechazo& c = GetParam();
  carpeta_temporal carpeta;
  terminal term;
  opciones_programa o;
  o.argumentos = c.argumentos;
  o.sin_color = true;
  ASSERT_TRUE(term.arrancar(o, carpeta.ruta()));
  auto estado = term.esperar_fin();
  ASSERT_TRUE(estado.has_value());
  EXPECT_EQ(*estado, 0);
  std::string p = term.pantalla();
  EXPECT_TRUE(p.starts_with(inicio_banner)) << p;
  EXPECT_TRUE(p.ends_with(c.mensaje)) << p;
  // The port is never opened on a refused command line.
  EXPECT_EQ(p.find("PUERTO:"), std::string::npos) << p;
}

INSTANTIATE_TEST_SUITE_P(
    LineaDeOrdenes, rechazo,
    ::testing::Values(caso_rechazo{"ayuda", {"-h"}, ayuda},
                      caso_rechazo{"ayuda_con_mas_argumentos", {"-h", "-com1", "a.vlk", "b"}, ayuda},
                      caso_rechazo{"sin_argumentos", {}, sin_puerto},
                      caso_rechazo{"puerto_en_mayusculas", {"-COM1"}, sin_puerto},
                      caso_rechazo{"puerto_sin_guion", {"com1"}, sin_puerto},
                      caso_rechazo{"puerto_inexistente", {"-com5"}, sin_puerto},
                      caso_rechazo{"fichero_de_13", {"-com1", "abcdefghi.vlk"}, "abcdefghi.vlk : fichero incorrecto\n\r"},
                      caso_rechazo{"fichero_antes_del_puerto", {"prog.vlk", "-com1"}, sin_puerto},
                      caso_rechazo{"tres_argumentos", {"-com1", "prog.vlk", "otro"}, demasiados}),
    [](const auto& info) { return std::string(info.param.nombre); });

class aceptada : public prueba_velko {};

TEST_F(aceptada, FicheroDeDoceCaracteresSeLeeTrasElArranque) {
  // Twelve characters is a full 8.3 name: accepted, and tried at once.
  arrancar("", "cargada", {"-com1", "abcdefgh.vlk"}, true);
  ASSERT_TRUE(term.esperar("PUERTO: COM1\n\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar("LEYENDO PROGRAMA: abcdefgh.vlk\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar("Error!: No se puede cargar el programa\n\r")) << term.pantalla();
  EXPECT_TRUE(terminar());
}

TEST_F(aceptada, MenosHDetrasDelPuertoEsUnNombreDeFichero) {
  arrancar("", "cargada", {"-com1", "-h"}, true);
  ASSERT_TRUE(term.esperar("LEYENDO PROGRAMA: -h\n\r")) << term.pantalla();
  EXPECT_EQ(term.pantalla().find("Sintaxis:"), std::string::npos);
  EXPECT_TRUE(terminar());
}

TEST_F(aceptada, SoloElPuertoLlevaAlPrompt) {
  arrancar("", "cargada", {"-com1"}, true);
  ASSERT_TRUE(term.esperar("PUERTO: COM1\n\n\r")) << term.pantalla();
  EXPECT_TRUE(terminar());
  // With the server answering, the start-up says nothing.
  std::string p = term.pantalla();
  std::string tras_puerto = p.substr(p.find("PUERTO: COM1\n\n\r") + 15);
  EXPECT_TRUE(tras_puerto.starts_with(std::string("\n\r") + texto_prompt)) << tras_puerto;
}

}  // namespace
