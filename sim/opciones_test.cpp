#include "sim/opciones.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apoyo/temporal.h"
#include "sim/linea_sim.h"
#include "sim/qmserver_imagen.h"

namespace {

TEST(OpcionesSim, Buenas) {
  const struct {
    const char* texto;
    bool apagada, cargada;
    std::uint8_t entradas;
    const char* traza;
    const char* vcd = "";
    bool panel = false;
    int puerto_panel = 0;
    std::uint8_t config = 0x0D;
  } casos[] = {
      {"", false, false, 0xFF, ""},
      {"apagada", true, false, 0xFF, ""},
      {"cargada", false, true, 0xFF, ""},
      {"entradas=FE", false, false, 0xFE, ""},
      {"entradas=0", false, false, 0x00, ""},
      {"entradas=a5", false, false, 0xA5, ""},
      {"cargada,entradas=7F,traza=/tmp/t.jsonl", false, true, 0x7F, "/tmp/t.jsonl"},
      {"traza=/tmp/a=b", false, false, 0xFF, "/tmp/a=b"},
      {"cargada,vcd=/tmp/placa.vcd", false, true, 0xFF, "", "/tmp/placa.vcd"},
      {"panel", false, false, 0xFF, "", "", true, 0},
      {"cargada,panel=8080", false, true, 0xFF, "", "", true, 8080},
      {"panel=65535", false, false, 0xFF, "", "", true, 65535},
      {"config=09", false, false, 0xFF, "", "", false, 0, 0x09},
      {"cargada,config=0d,entradas=FE", false, true, 0xFE, "", "", false, 0, 0x0D},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    opciones_sim o;
    std::string error;
    ASSERT_TRUE(analizar_opciones(c.texto, o, error)) << error;
    EXPECT_EQ(o.apagada, c.apagada);
    EXPECT_EQ(o.cargada, c.cargada);
    EXPECT_EQ(o.entradas, c.entradas);
    EXPECT_EQ(o.traza, c.traza);
    EXPECT_EQ(o.vcd, c.vcd);
    EXPECT_EQ(o.panel, c.panel);
    EXPECT_EQ(o.puerto_panel, c.puerto_panel);
    EXPECT_EQ(o.config, c.config);
  }
}

TEST(OpcionesSim, Malas) {
  const struct {
    const char* texto;
    const char* mensaje;  // part of the message
  } casos[] = {
      {"encendida", "opción desconocida \"encendida\""},
      {"Cargada", "opción desconocida \"Cargada\""},
      {"cargada=1", "opción desconocida \"cargada=1\""},
      {"entradas", "opción desconocida \"entradas\""},
      {"entradas=", "entradas= lleva"},
      {"entradas=100", "\"100\""},
      {"entradas=GG", "\"GG\""},
      {"guion=", "guion= lleva el nombre de un fichero"},
      {"traza=", "traza= lleva el nombre de un fichero"},
      {"vcd=", "vcd= lleva el nombre de un fichero"},
      {"vcd", "opción desconocida \"vcd\""},
      {"vcd=/a.vcd,vcd=/b.vcd", "opción repetida \"vcd\""},
      {"cargada,", "opción vacía"},
      {",cargada", "opción vacía"},
      {"cargada,cargada", "opción repetida \"cargada\""},
      {"entradas=00,entradas=FF", "opción repetida \"entradas\""},
      {"apagada,cargada", "apagada y cargada no van juntas"},
      {"panel=", "panel= lleva un puerto"},
      {"panel=0", "\"0\""},
      {"panel=65536", "\"65536\""},
      {"panel=-1", "\"-1\""},
      {"panel=http", "\"http\""},
      {"panel,panel=80", "opción repetida \"panel\""},
      {"config", "opción desconocida \"config\""},
      {"config=", "config= lleva el registro CONFIG"},
      {"config=1FF", "\"1FF\""},
      {"config=09,config=0D", "opción repetida \"config\""},
      {"mundo=", "mundo= lleva el nombre de un fichero"},
      {"mundo", "opción desconocida \"mundo\""},
      {"velocidad=0", "velocidad= lleva los segundos de la placa por segundo, de 0.05 a 100, o max; no \"0\""},
      {"velocidad=0.04", "\"0.04\""},
      {"velocidad=1000", "\"1000\""},
      {"velocidad=100.5", "\"100.5\""},
      {"velocidad=rapido", "\"rapido\""},
      {"velocidad=MAX", "\"MAX\""},
      {"velocidad=", "velocidad= lleva"},
      {"velocidad", "opción desconocida \"velocidad\""},
      {"velocidad=1,velocidad=2", "opción repetida \"velocidad\""},
      {"segundos=0", "segundos= lleva los segundos de la placa, de 1 a 86400; no \"0\""},
      {"segundos=", "segundos= lleva"},
      {"segundos=86401", "\"86401\""},
      {"segundos=1.5", "\"1.5\""},
      {"segundos=-3", "\"-3\""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    opciones_sim o;
    std::string error;
    EXPECT_FALSE(analizar_opciones(c.texto, o, error));
    EXPECT_NE(error.find(c.mensaje), std::string::npos) << error;
  }
  // An unknown option's message lists every option as it is written.
  opciones_sim o;
  std::string error;
  EXPECT_FALSE(analizar_opciones("cargada,turbo=2", o, error));
  EXPECT_EQ(error,
            "sim: opción desconocida \"turbo=2\" (apagada, cargada, entradas=HH, config=HH, guion=FICHERO, "
            "traza=FICHERO, vcd=FICHERO, mundo=FICHERO, panel, panel=PUERTO, velocidad=F, segundos=N)");
}

TEST(GuionSim, LineasBuenas) {
  std::vector<suceso> s;
  std::string error;
  ASSERT_TRUE(analizar_guion("# comment\n\n  500 reset\n0 entradas 0f\r\n100 entrada 3 on\n100 entrada 8 off\n"
                             "250\tapagar\n300 encender\n400 ruido FF\n450 porta 2 alto\n460 porta 7 bajo\n",
                             "g", s, error))
      << error;
  ASSERT_EQ(s.size(), 9u);
  // Time order, same times kept in file order.
  EXPECT_EQ(s[0].ms, 0);
  EXPECT_EQ(s[0].tipo, tipo_suceso::entradas);
  EXPECT_EQ(s[0].valor, 0x0F);
  EXPECT_EQ(s[1].tipo, tipo_suceso::entrada);
  EXPECT_EQ(s[1].valor, 3);
  EXPECT_TRUE(s[1].pulsada);
  EXPECT_EQ(s[2].valor, 8);
  EXPECT_FALSE(s[2].pulsada);
  EXPECT_EQ(s[3].tipo, tipo_suceso::apagar);
  EXPECT_EQ(s[4].tipo, tipo_suceso::encender);
  EXPECT_EQ(s[5].tipo, tipo_suceso::ruido);
  EXPECT_EQ(s[5].valor, 0xFF);
  EXPECT_EQ(s[6].tipo, tipo_suceso::porta);
  EXPECT_EQ(s[6].valor, 2);
  EXPECT_TRUE(s[6].alto);
  EXPECT_EQ(s[7].valor, 7);
  EXPECT_FALSE(s[7].alto);
  EXPECT_EQ(s[8].tipo, tipo_suceso::reset);
  EXPECT_EQ(s[8].ms, 500);
}

TEST(GuionSim, SucesosDelMundo) {
  std::vector<suceso> s;
  std::string error;
  ASSERT_TRUE(analizar_guion("10 robot_mover 50.5 -0.25 +90\n20 mundo_reiniciar\n30 rastro_borrar\n", "g", s, error))
      << error;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].tipo, tipo_suceso::robot_mover);
  EXPECT_EQ(s[0].x, 50.5);
  EXPECT_EQ(s[0].y, -0.25);
  EXPECT_EQ(s[0].rumbo, 90);
  EXPECT_EQ(s[1].tipo, tipo_suceso::mundo_reiniciar);
  EXPECT_EQ(s[2].tipo, tipo_suceso::rastro_borrar);
}

// The pace and the board's allotted time: the bounds taken, max as no limit at all.
TEST(OpcionesSim, VelocidadYSegundos) {
  const struct {
    const char* texto;
    double velocidad;
    std::int64_t segundos;
  } casos[] = {
      {"", 1, 0},
      {"velocidad=0.05", 0.05, 0},
      {"velocidad=100", 100, 0},
      {"velocidad=0.25,segundos=60", 0.25, 60},
      {"velocidad=max,segundos=1", velocidad_sin_limite, 1},
      {"segundos=86400", 1, 86400},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    opciones_sim o;
    std::string error;
    ASSERT_TRUE(analizar_opciones(c.texto, o, error)) << error;
    EXPECT_EQ(o.velocidad, c.velocidad);
    EXPECT_EQ(o.segundos, c.segundos);
  }
}

TEST(GuionSim, SucesosDelReloj) {
  std::vector<suceso> s;
  std::string error;
  ASSERT_TRUE(analizar_guion("10 congelar\n20 seguir\n30 paso\n40 velocidad 4\n50 velocidad max\n", "g", s, error))
      << error;
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].tipo, tipo_suceso::congelar);
  EXPECT_EQ(s[1].tipo, tipo_suceso::seguir);
  EXPECT_EQ(s[2].tipo, tipo_suceso::paso);
  EXPECT_EQ(s[3].tipo, tipo_suceso::velocidad);
  EXPECT_EQ(s[3].ritmo, 4);
  EXPECT_EQ(s[4].ritmo, velocidad_sin_limite);
  for (const char* malo : {"0 congelar ya\n", "0 velocidad\n", "0 velocidad 0\n", "0 velocidad 200\n"}) {
    SCOPED_TRACE(malo);
    EXPECT_FALSE(analizar_guion(malo, "g", s, error));
  }
}

TEST(GuionSim, LineasMalas) {
  const struct {
    const char* texto;
    const char* mensaje;
  } casos[] = {
      {"reset\n", "línea 1: \"reset\" no es un tiempo"},
      {"-5 reset\n", "\"-5\" no es un tiempo"},
      {"1.5 reset\n", "\"1.5\" no es un tiempo"},
      {"0 reset\n100\n", "línea 2: falta el suceso"},
      {"0 reinicio\n", "suceso desconocido \"reinicio\""},
      {"0 reset ya\n", "\"reset\" no lleva argumentos"},
      {"0 entradas\n", "\"entradas\" lleva un byte"},
      {"0 entradas 1FF\n", "\"entradas\" lleva un byte"},
      {"0 ruido zz\n", "\"ruido\" lleva un byte"},
      {"0 entrada 0 on\n", "entrada de 1 a 8"},
      {"0 entrada 9 on\n", "entrada de 1 a 8"},
      {"0 entrada 1 ON\n", "on u off"},
      {"0 entrada 1\n", "on u off"},
      {"0 porta 3 alto\n", "(0, 1, 2 o 7)"},
      {"0 porta 1 on\n", "alto o bajo"},
      {"0 porta 1\n", "alto o bajo"},
      {"0 robot_mover 1 2\n", "\"robot_mover\" lleva X, Y y RUMBO"},
      {"0 robot_mover 1 2 3 4\n", "\"robot_mover\" lleva X, Y y RUMBO"},
      {"0 robot_mover 1 2 nan\n", "\"robot_mover\" lleva X, Y y RUMBO"},
      {"0 robot_mover 1e3 2 0\n", "\"robot_mover\" lleva X, Y y RUMBO"},
      {"0 robot_mover 1 2 999999\n", "\"robot_mover\" lleva X, Y y RUMBO"},
      {"0 mundo_reiniciar ya\n", "\"mundo_reiniciar\" no lleva argumentos"},
      {"0 rastro_borrar 1\n", "\"rastro_borrar\" no lleva argumentos"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    std::vector<suceso> s;
    std::string error;
    EXPECT_FALSE(analizar_guion(c.texto, "mi_guion", s, error));
    EXPECT_NE(error.find("guion mi_guion"), std::string::npos) << error;
    EXPECT_NE(error.find(c.mensaje), std::string::npos) << error;
  }
}

struct receptor_mudo final : receptor_linea {
  void recibido(std::uint8_t) override {}
  void recibido_break() override {}
};

TEST(AbrirLineaSim, RechazaAntesDeEmpezar) {
  std::string malo = testing::TempDir() + "guion_malo.txt";
  std::ofstream(malo) << "10 reset\nzz\n";
  const struct {
    std::string opciones;
    std::string mensaje;
  } casos[] = {
      {"turbo", "opción desconocida \"turbo\""},
      {"guion=/no/existe/guion.txt", "no se puede leer el guion /no/existe/guion.txt"},
      {"guion=" + malo, "línea 2"},
      {"traza=/no/existe/traza.jsonl", "no se puede crear la traza /no/existe/traza.jsonl"},
      {"vcd=/no/existe/placa.vcd", "no se puede crear el volcado de ondas /no/existe/placa.vcd"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.opciones);
    receptor_mudo rx;
    std::string error;
    EXPECT_EQ(abrir_linea_sim(c.opciones, imagen_servidor.data(), rx, error), nullptr);
    EXPECT_NE(error.find(c.mensaje), std::string::npos) << error;
  }
}

TEST(AbrirLineaSim, UnMundoMaloSeRechazaEnUnaLinea) {
  carpeta_temporal carpeta;
  std::string malo = carpeta.de("malo.mundo");
  std::ofstream(malo) << "suelo 200 150\ncaja 10 10 5\n";
  const struct {
    std::string opciones;
    std::string error;
  } casos[] = {
      {"mundo=" + malo, "sim: " + malo + ":2: falta ALTO"},
      {"mundo=" + carpeta.de("no.mundo"), "sim: " + carpeta.de("no.mundo") + ": no se puede abrir: No such file or directory"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.opciones);
    receptor_mudo rx;
    std::string error;
    EXPECT_EQ(abrir_linea_sim(c.opciones, imagen_servidor.data(), rx, error), nullptr);
    EXPECT_EQ(error, c.error);
  }
}

TEST(AbrirLineaSim, GuionQueEsUnDirectorio) {
  receptor_mudo rx;
  std::string error;
  EXPECT_EQ(abrir_linea_sim("guion=" + testing::TempDir(), imagen_servidor.data(), rx, error), nullptr);
  EXPECT_NE(error.find("no se puede leer el guion"), std::string::npos) << error;
}

}  // namespace

TEST(AbrirLineaSim, UnaTrazaMalaNoDejaElVolcadoDeOndas) {
  carpeta_temporal carpeta;
  const std::string ondas = carpeta.de("placa.vcd");
  receptor_mudo rx;
  std::string error;
  EXPECT_EQ(abrir_linea_sim("vcd=" + ondas + ",traza=/no/existe/traza.jsonl", imagen_servidor.data(), rx, error),
            nullptr);
  EXPECT_NE(error.find("no se puede crear la traza"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(ondas));
}
