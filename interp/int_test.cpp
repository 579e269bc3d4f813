#include "interp/int.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "interp/mapa_io.h"
#include "link/placa_prueba.h"
#include "link/qmclient.h"
#include "link/serie_interno.h"

namespace {

TEST(Int, SinErrorNoHayMensaje) {
  reset_int();
  EXPECT_EQ(get_num_int_error(), 0);
  EXPECT_EQ(getint_error(), nullptr);
  EXPECT_EQ(get_int_linea_error(), 1);
}

// A node without its record stops the run with the internal error, whatever its kind.
TEST(Int, RegistroNuloEsErrorInterno) {
  sif si_sin_condicion{nullptr, 7, nullptr};
  struct caso {
    const char* nombre;
    std::function<int()> llamada;
  };
  const std::vector<caso> casos = {
      {"repite", [] { return interpreta_repite(nullptr); }},
      {"si", [] { return interpreta_if(nullptr); }},
      {"si_sin_condicion", [&] { return interpreta_if(&si_sin_condicion); }},
      {"espera", [] { return interpreta_espera(nullptr); }},
      {"salida", [] { return interpreta_salida(nullptr); }},
      {"motor", [] { return interpreta_motor(nullptr); }},
  };
  for (const caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    reset_int();
    EXPECT_EQ(c.llamada(), 0);
    EXPECT_EQ(get_num_int_error(), 1);
    ASSERT_NE(getint_error(), nullptr);
    EXPECT_STREQ(getint_error(), "ERROR INTERNO!! Puntero a Null");
  }
}

// Without a board the run stops before the first statement, on line 1.
TEST(Int, SinPlacaLaCorridaNoEmpieza) {
  ssal s{1, 5, i_on};
  sentencias nodo{s_salida, &s, nullptr};
  for (sentencias* arbol : {static_cast<sentencias*>(nullptr), &nodo}) {
    SCOPED_TRACE(arbol == nullptr ? "programa vacio" : "una SALIDA");
    EXPECT_EQ(interpreta_ast(arbol), 0);
    EXPECT_EQ(get_num_int_error(), 2);
    EXPECT_STREQ(getint_error(), "RESET de la placa VELKO");
    EXPECT_EQ(get_int_linea_error(), 1);
  }
}

// Each one-byte write command 0x42 among the bytes the PC sent, in order.
struct escritura {
  std::uint16_t dir;
  std::uint8_t valor;
  bool operator==(const escritura&) const = default;
};
std::vector<escritura> escrituras(const std::vector<std::uint8_t>& b) {
  std::vector<escritura> v;
  for (std::size_t k = 0; k < b.size();) {
    if (b[k] == 0x41 && k + 5 <= b.size()) {
      k += 5;
    } else if (b[k] == 0x42 && k + 6 <= b.size()) {
      v.push_back({static_cast<std::uint16_t>(b[k + 1] | b[k + 2] << 8), b[k + 5]});
      k += 6;
    } else {
      ++k;
    }
  }
  return v;
}

// SI ENTRADA(1,ON) SALIDA(2,ON); on line 3, on a scripted board: the body runs
// only on a read that came back and says ON.
TEST(Int, SiDecideSoloConUnaLecturaQueLlego) {
  const struct {
    const char* nombre;
    bool pulsada;
    bool respuesta_perdida;
    int resultado;
    bool cuerpo;
  } casos[] = {
      {"suelta", false, false, 1, false},
      {"pulsada", true, false, 1, true},
      {"suelta_y_la_respuesta_perdida", false, true, 0, false},
      {"pulsada_y_la_respuesta_perdida", true, true, 0, false},
  };
  const tipo_bit_io& entrada1 = bit_entrada[0];
  const tipo_bit_io& salida2 = bit_salida[1];
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    placa_prueba placa;
    reiniciar_qmclient();
    std::shared_ptr<control_linea> control = abrir_linea_prueba();
    placa.modo = placa_prueba::m_servidor;
    // Active low: a pressed input reads 0.
    placa.memoria[dir_puerto(entrada1.npuerto)] = static_cast<std::uint8_t>(c.pulsada ? 0xFF & ~entrada1.mascara : 0xFF);
    placa.respuestas_lectura = c.respuesta_perdida ? 0 : -1;
    placa.conectar(*control);
    ssal s{2, 3, i_on};
    sentencias cuerpo{s_salida, &s, nullptr};
    cent condicion{1, 3, i_on};
    sif si{&condicion, 3, &cuerpo};
    sentencias arbol{s_if, &si, nullptr};

    EXPECT_EQ(interpreta_ast(&arbol), c.resultado);
    if (c.resultado == 0) {
      EXPECT_STREQ(getint_error(), "RESET de la placa VELKO");
      EXPECT_EQ(get_int_linea_error(), 3);
    }
    std::vector<escritura> v = escrituras(control->enviados());
    // The line is closed before the board it talks to goes.
    serie_reiniciar();
    reiniciar_qmclient();
    EXPECT_GE(v.size(), 7u) << "the initialisation";
    if (v.size() < 7) continue;
    std::vector<escritura> del_programa(v.begin() + 7, v.end());
    if (c.cuerpo)
      EXPECT_EQ(del_programa, (std::vector<escritura>{{dir_puerto(salida2.npuerto), static_cast<std::uint8_t>(salida2.mascara)}}));
    else
      EXPECT_TRUE(del_programa.empty()) << del_programa.size() << " writes after the initialisation";
  }
}

}  // namespace
