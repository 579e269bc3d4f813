// The sample programs in examples/ analyse and run on the simulated board as
// their comments say.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/velko_prueba.h"

namespace {

std::string leer_ejemplo(const std::string& nombre) {
  std::ifstream f(std::string(INTVELKO_FUENTES) + "/examples/" + nombre, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

class ejemplo : public prueba_velko {
 protected:
  void correr(const std::string& nombre, const std::string& opciones_sim) {
    std::string texto = leer_ejemplo(nombre);
    ASSERT_FALSE(texto.empty()) << nombre;
    carpeta.escribir(nombre, texto);
    arrancar("", opciones_sim, {"-com1", nombre}, true);
    ASSERT_TRUE(term.esperar("ANALIZANDO PROGRAMA........OK!\n\r")) << term.pantalla();
  }
};

TEST_F(ejemplo, LucesEnciendeLasOchoSalidasEnOrden) {
  correr("luces.vlk", "cargada,velocidad=max");
  ASSERT_TRUE(term.esperar(texto_terminado, 60s)) << term.pantalla();
  ASSERT_TRUE(terminar());
  std::vector<std::uint16_t> d = valores_en(escrituras_del_programa(), 0x1008);
  std::vector<std::uint16_t> a = valores_en(escrituras_del_programa(), 0x1000);
  std::vector<std::uint16_t> una_pasada_d = {0x10, 0x18, 0x1C, 0x0C, 0x04, 0x00};
  std::vector<std::uint16_t> una_pasada_a = {0x08, 0x18, 0x38, 0x78, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00};
  std::vector<std::uint16_t> todas_d, todas_a;
  for (int k = 0; k < 3; ++k) {
    todas_d.insert(todas_d.end(), una_pasada_d.begin(), una_pasada_d.end());
    todas_a.insert(todas_a.end(), una_pasada_a.begin(), una_pasada_a.end());
  }
  EXPECT_EQ(d, todas_d);
  EXPECT_EQ(a, todas_a);
}

TEST_F(ejemplo, MotorVaYVuelve) {
  correr("motor.vlk", "cargada,velocidad=max");
  ASSERT_TRUE(term.esperar(texto_terminado, 60s)) << term.pantalla();
  ASSERT_TRUE(terminar());
  EXPECT_EQ(valores_en(escrituras_del_programa(), 0x1004),
            (std::vector<std::uint16_t>{0x03, 0x02, 0x01, 0x00, 0x03, 0x02, 0x01, 0x00}));
}

TEST_F(ejemplo, PulsadorSigueALaEntradaHastaElEspacio) {
  correr("pulsador.vlk", "cargada,entradas=FE");
  ASSERT_TRUE(term.esperar("SALIDA(1,ON);\n\r")) << term.pantalla();
  ASSERT_TRUE(term.esperar("SALIDA(1,ON);\n\r")) << term.pantalla();
  term.escribir(" ");
  ASSERT_TRUE(term.esperar("Programa interrumpido por usuario\n\r")) << term.pantalla();
  ASSERT_TRUE(terminar());
  EXPECT_EQ(term.pantalla().find("SALIDA(1,OFF)"), std::string::npos);
}

TEST_F(ejemplo, TeclaEsperaDosTeclas) {
  correr("tecla.vlk", "cargada");
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(term.esperar("PULSE UNA TECLA PARA CONTINUAR. ESPACIO PARA ABORTAR\n")) << term.pantalla();
    term.escribir("x");
  }
  ASSERT_TRUE(term.esperar(texto_terminado)) << term.pantalla();
  ASSERT_TRUE(terminar());
  EXPECT_EQ(valores_en(escrituras_del_programa(), 0x1004), (std::vector<std::uint16_t>{0x04, 0x00}));
}

}  // namespace
