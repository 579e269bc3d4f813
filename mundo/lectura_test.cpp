// The world file as a student writes it: three lines make a world, every element
// has its defaults, and each fault is refused in one line naming the file's line.
#include <gtest/gtest.h>

#include <fstream>
#include <string_view>

#include "apoyo/temporal.h"
#include "mundo/mundo.h"

namespace {

using namespace std::string_view_literals;

TEST(LecturaMundo, TresLineasHacenUnMundoConTodoPorOmision) {
  descripcion_mundo d;
  std::string error;
  ASSERT_TRUE(mundo_analizar("suelo 240 180\nlinea 2 20 90 220 90  # the track\ninicio 30 90 0\n", "p.mundo", d, error))
      << error;
  EXPECT_EQ(d.ancho, 240);
  EXPECT_EQ(d.alto, 180);
  ASSERT_EQ(d.lineas.size(), 1u);
  EXPECT_EQ(d.lineas[0].grosor, 2);
  EXPECT_EQ(d.lineas[0].puntos.size(), 2u);
  EXPECT_EQ(d.inicio, (pose_mundo{30, 90, 0}));
  EXPECT_EQ(d.largo, 15);
  EXPECT_EQ(d.ancho_robot, 12);
  EXPECT_EQ(d.via, 10);
  EXPECT_EQ(d.velocidad, 20);
  EXPECT_EQ(d.izquierda.motor, 1);
  EXPECT_TRUE(d.izquierda.adelante_derecha);
  EXPECT_EQ(d.derecha.motor, 2);
  EXPECT_TRUE(d.derecha.adelante_derecha);
  // Bumpers on inputs 1 and 2 at the front, line sensors on 3 (left) and 4 (right) 1 cm inside the front edge.
  ASSERT_EQ(d.sensores.size(), 4u);
  EXPECT_EQ(d.sensores[0].tipo, tipo_sensor::parachoques);
  EXPECT_EQ(d.sensores[0].entrada, 1);
  EXPECT_EQ(d.sensores[0].lado, lado_robot::delante_izquierda);
  EXPECT_EQ(d.sensores[1].entrada, 2);
  EXPECT_EQ(d.sensores[1].lado, lado_robot::delante_derecha);
  for (int i : {2, 3}) {
    EXPECT_EQ(d.sensores[static_cast<std::size_t>(i)].tipo, tipo_sensor::linea);
    EXPECT_EQ(d.sensores[static_cast<std::size_t>(i)].entrada, i + 1);
    EXPECT_EQ(d.sensores[static_cast<std::size_t>(i)].x, 6.5);
  }
  EXPECT_EQ(d.sensores[2].y, 3);
  EXPECT_EQ(d.sensores[3].y, -3);
}

TEST(LecturaMundo, UnFicheroVacioEsElSueloPorOmision) {
  descripcion_mundo d;
  std::string error;
  ASSERT_TRUE(mundo_analizar("# nothing\n\n", "p.mundo", d, error)) << error;
  EXPECT_EQ(d.ancho, 200);
  EXPECT_EQ(d.alto, 150);
  EXPECT_EQ(d.inicio, (pose_mundo{100, 75, 0}));
}

TEST(LecturaMundo, CadaElementoConSusOpciones) {
  descripcion_mundo d;
  std::string error;
  ASSERT_TRUE(mundo_analizar("SUELO 300 200\r\nPared 10 10 290 10\nmuro 100 50 20 30\ncaja 40 40 10 12 MASA=2.5\n"
                             "caja 60 40 5 5\nrobot largo=20 ancho=14 via=12 velocidad=25.5\n"
                             "motor izquierda 3 izquierda\nmotor derecha 4 DERECHA\nparachoques 7 detras\n"
                             "sensor_linea 6 8 -2.5\nobstaculo 8 30\nobstaculo 5 12.5 0 6 90\n",
                             "p.mundo", d, error))
      << error;
  ASSERT_EQ(d.paredes.size(), 1u);
  EXPECT_EQ(d.paredes[0].b.x, 290);
  ASSERT_EQ(d.muros.size(), 1u);
  EXPECT_EQ(d.muros[0].alto, 30);
  ASSERT_EQ(d.cajas.size(), 2u);
  EXPECT_EQ(d.cajas[0].masa, 2.5);
  EXPECT_EQ(d.cajas[1].masa, 0.5);
  EXPECT_EQ(d.largo, 20);
  EXPECT_EQ(d.ancho_robot, 14);
  EXPECT_EQ(d.via, 12);
  EXPECT_EQ(d.velocidad, 25.5);
  EXPECT_EQ(d.izquierda.motor, 3);
  EXPECT_FALSE(d.izquierda.adelante_derecha);
  EXPECT_EQ(d.derecha.motor, 4);
  EXPECT_TRUE(d.derecha.adelante_derecha);
  EXPECT_EQ(d.inicio, (pose_mundo{150, 100, 0})) << "the floor's centre";
  ASSERT_EQ(d.sensores.size(), 4u) << "only the sensors it declares";
  EXPECT_EQ(d.sensores[0].lado, lado_robot::detras);
  EXPECT_EQ(d.sensores[1].y, -2.5);
  EXPECT_EQ(d.sensores[2].x, 10) << "the middle of the front edge";
  EXPECT_EQ(d.sensores[2].distancia, 30);
  EXPECT_EQ(d.sensores[3].rumbo, 90);
  EXPECT_EQ(d.sensores[3].y, 6);
}

TEST(LecturaMundo, UnFicheroMaloSeRechazaEnUnaLinea) {
  struct caso {
    std::string_view texto;
    const char* error;
  };
  const caso casos[] = {
      {"suelo 200\n", "p.mundo:1: falta ALTO"},
      {"\n\nsuelo 200 abc\n", "p.mundo:3: ALTO no es un número: abc"},
      {"suelo 200 150 9\n", "p.mundo:1: sobra «9»"},
      {"suelo 10 150\n", "p.mundo:1: ANCHO debe estar entre 20 y 5000: 10"},
      {"suelo 200 1e9\n", "p.mundo:1: ALTO no es un número: 1e9"},
      {"suelo nan 150\n", "p.mundo:1: ANCHO no es un número: nan"},
      {"suelo inf 150\n", "p.mundo:1: ANCHO no es un número: inf"},
      {"suelo 200 150\nsuelo 200 150\n", "p.mundo:2: suelo repetido"},
      {"mesa 1 2\n", "p.mundo:1: elemento desconocido: mesa"},
      {"pared 10 10 10 10.1\n", "p.mundo:1: la pared mide menos de 0.5 cm"},
      {"pared 10 10 99999 10\n", "p.mundo:1: X2 debe estar entre -10000 y 10000: 99999"},
      {"muro 10 10 0 5\n", "p.mundo:1: ANCHO debe estar entre 0.5 y 5000: 0"},
      {"caja 10 10 5 5 masa=0\n", "p.mundo:1: masa debe estar entre 0.01 y 100: 0"},
      {"caja 10 10 5 5 masa\n", "p.mundo:1: masa necesita un valor: masa=N"},
      {"caja 10 10 5 5 peso=2\n", "p.mundo:1: opción desconocida de caja: peso=2"},
      {"linea 2 10 10\n", "p.mundo:1: una línea necesita al menos dos puntos"},
      {"linea 2 10 10 20\n", "p.mundo:1: falta Y"},
      {"linea 0 10 10 20 20\n", "p.mundo:1: GROSOR debe estar entre 0.1 y 100: 0"},
      {"inicio 500 20 0\n", "p.mundo:1: el inicio queda fuera del suelo de 200 x 150"},
      {"suelo 300 300\ninicio 50 50 400\n", "p.mundo:2: RUMBO debe estar entre -360 y 360: 400"},
      {"robot largo=500\n", "p.mundo:1: largo debe estar entre 2 y 100: 500"},
      {"robot velocidad=-3\n", "p.mundo:1: velocidad debe estar entre 0.1 y 500: -3"},
      {"robot ruedas=3\n", "p.mundo:1: opción desconocida de robot: ruedas=3"},
      {"motor delante 1\n", "p.mundo:1: la rueda debe ser izquierda o derecha: delante"},
      {"motor izquierda 5\n", "p.mundo:1: el motor debe ser un número entero de 1 a 4: 5"},
      {"motor izquierda 1 arriba\n", "p.mundo:1: el sentido debe ser DERECHA o IZQUIERDA: arriba"},
      {"motor izquierda 1\nmotor izquierda 2\n", "p.mundo:2: motor izquierda repetido"},
      {"parachoques 9 delante\n", "p.mundo:1: ENTRADA debe ser un número entero de 1 a 8: 9"},
      {"parachoques 1.5 delante\n", "p.mundo:1: ENTRADA debe ser un número entero de 1 a 8: 1.5"},
      {"parachoques 1 arriba\n",
       "p.mundo:1: lado desconocido: arriba (delante_izquierda, delante_derecha, delante, detras, izquierda o derecha)"},
      {"parachoques 1\n", "p.mundo:1: falta LADO"},
      {"sensor_linea 3 20 0\n", "p.mundo:1: el sensor queda fuera del robot de 15 x 12 cm"},
      {"sensor_linea 3 9 0\nrobot largo=10\n", "p.mundo:1: el sensor queda fuera del robot de 10 x 12 cm"},
      {"obstaculo 2 0\n", "p.mundo:1: DISTANCIA debe estar entre 0.1 y 500: 0"},
      {"obstaculo 2 10 1 1\n", "p.mundo:1: falta RUMBO"},
      {"suelo 200 150\0 9\n"sv, "p.mundo:1: carácter nulo"},
      {"mesa\x1b[2J 1\n", "p.mundo:1: elemento desconocido: mesa?[2J"},
      {"suelo +-5 150\n", "p.mundo:1: ANCHO no es un número: +-5"},
      {"suelo 200 --150\n", "p.mundo:1: ALTO no es un número: --150"},
      {"suelo 200 150-\n", "p.mundo:1: ALTO no es un número: 150-"},
      {"inicio 1-2 20 0\n", "p.mundo:1: X no es un número: 1-2"},
      {"suelo 200 -\n", "p.mundo:1: ALTO no es un número: -"},
      // Where the bodies stand at the start: on the floor, and clear of each other.
      {"suelo 30 30\nrobot largo=40\n", "p.mundo:2: el robot de 40 x 12 cm no cabe en el suelo de 30 x 30"},
      {"robot ancho=40 largo=10\nsuelo 300 35\n", "p.mundo:1: el robot de 10 x 40 cm no cabe en el suelo de 300 x 35"},
      {"inicio 7 75 0\n", "p.mundo:1: el robot sale en parte fuera del suelo de 200 x 150"},
      {"\ninicio 100 3 90\n", "p.mundo:2: el robot sale en parte fuera del suelo de 200 x 150"},
      {"inicio 195 75 45\n", "p.mundo:1: el robot sale en parte fuera del suelo de 200 x 150"},
      {"muro 90 70 20 20\ninicio 100 75 0\n", "p.mundo:2: el robot sale dentro del muro de la línea 1"},
      {"muro 107 0 10 150\n", "p.mundo:1: el robot sale dentro del muro de la línea 1"},
      {"inicio 50 50 0\ncaja 56 40 10 10\n", "p.mundo:1: el robot sale dentro de la caja de la línea 2"},
      {"pared 100 0 100 150\n", "p.mundo:1: el robot sale cruzando la pared de la línea 1"},
      {"inicio 50 50 30\npared 57 40 57 60\n", "p.mundo:1: el robot sale cruzando la pared de la línea 2"},
      {"caja 10 10 10 10\ncaja 15 15 10 10\n", "p.mundo:2: la caja se solapa con la caja de la línea 1"},
      {"caja 15 15 10 10\nmuro 10 10 10 10\n", "p.mundo:1: la caja se solapa con el muro de la línea 2"},
      {"pared 20 0 20 50\ncaja 15 15 10 10\n", "p.mundo:2: la caja cruza la pared de la línea 1"},
      {"caja 195 10 10 10\n", "p.mundo:1: la caja queda en parte fuera del suelo de 200 x 150"},
      {"caja -1 10 10 10\n", "p.mundo:1: la caja queda en parte fuera del suelo de 200 x 150"},
      {"suelo 200 1234567890123456789012345678901234567890\n",
       "p.mundo:1: ALTO no es un número: 12345678901234567890123456789012..."},
  };
  for (const caso& c : casos) {
    std::string texto(c.texto);
    SCOPED_TRACE(texto);
    descripcion_mundo d;
    d.ancho = 123;
    std::string error;
    EXPECT_FALSE(mundo_analizar(texto, "p.mundo", d, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(d.ancho, 123) << "a refused file leaves the world as it was";
  }
}

TEST(LecturaMundo, LosCuerposQueSoloSeTocanValen) {
  // Edge to edge, and the robot flat against the floor's edge, a muro, a box and a wall, or with its
  // corner on a muro's corner: bodies at rest that touch are a world that starts well.
  for (const char* texto : {"caja 10 10 10 10\ncaja 20 10 10 10\nmuro 10 20 20 5\npared 30 0 30 10\n",
                            "inicio 7.5 75 0\n", "inicio 100 144 0\n", "muro 107.5 0 10 150\n",
                            "caja 100 81 10 10\n", "pared 0 69 200 69\n", "muro 107.5 81 10 10\n",
                            "suelo 20 20\nrobot largo=20 ancho=20\n"}) {
    SCOPED_TRACE(texto);
    descripcion_mundo d;
    std::string error;
    EXPECT_TRUE(mundo_analizar(texto, "p.mundo", d, error)) << error;
  }
}

TEST(LecturaMundo, DemasiadosElementos) {
  std::string texto;
  for (int i = 0; i < 2001; ++i) texto += "muro 10 10 1 1\n";
  descripcion_mundo d;
  std::string error;
  EXPECT_FALSE(mundo_analizar(texto, "p.mundo", d, error));
  EXPECT_EQ(error, "p.mundo:2001: demasiados elementos (más de 2000)");
  texto.clear();
  for (int i = 0; i < 65; ++i) texto += "caja 10 10 5 5\n";
  EXPECT_FALSE(mundo_analizar(texto, "p.mundo", d, error));
  EXPECT_EQ(error, "p.mundo:65: demasiadas cajas (más de 64)");
  texto.clear();
  for (int i = 0; i < 33; ++i) texto += "parachoques 1 delante\n";
  EXPECT_FALSE(mundo_analizar(texto, "p.mundo", d, error));
  EXPECT_EQ(error, "p.mundo:33: demasiados sensores (más de 32)");
}

TEST(LecturaMundo, DesdeUnFichero) {
  carpeta_temporal carpeta;
  std::string ruta = carpeta.de("sala.mundo");
  std::ofstream(ruta) << "suelo 100 100\ncaja 10 10 5 5\n";
  descripcion_mundo d;
  std::string error;
  ASSERT_TRUE(mundo_leer(ruta, d, error)) << error;
  EXPECT_EQ(d.cajas.size(), 1u);
  std::ofstream(ruta) << "suelo 100 100\ncaja 10 10 5\n";
  EXPECT_FALSE(mundo_leer(ruta, d, error));
  EXPECT_EQ(error, ruta + ":2: falta ALTO");
  EXPECT_FALSE(mundo_leer(carpeta.de("no.mundo"), d, error));
  EXPECT_EQ(error, carpeta.de("no.mundo") + ": no se puede abrir: No such file or directory");
  EXPECT_FALSE(mundo_leer(carpeta.de(""), d, error)) << "a folder";
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

}  // namespace
