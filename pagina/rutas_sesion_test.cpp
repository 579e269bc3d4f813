// The session's routes as a hostile client meets them: every request that would
// write outside the working folder, through a link, under a name Windows keeps for
// a device, too big, without the key, from another site's page or from a plain form
// is refused with a clear status, and nothing is written anywhere.
#include "pagina/rutas_sesion.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "apoyo/cliente_panel.h"
#include "apoyo/temporal.h"
#include "pagina/ficheros.h"
#include "pagina/panel.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Every file under `carpeta`, with its contents.
std::map<std::string, std::string> todo(const fs::path& carpeta) {
  std::map<std::string, std::string> r;
  for (const auto& e : fs::recursive_directory_iterator(carpeta)) {
    if (fs::is_symlink(e.symlink_status())) r[e.path().string()] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file()) r[e.path().string()] = leer(e.path());
  }
  return r;
}

std::string cadena(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    if (c == '\n') {
      r += "\\n";
      continue;
    }
    r += c;
  }
  return r + "\"";
}

class RutasSesion : public testing::Test {
 protected:
  carpeta_temporal trabajo, fuera;
  tablon_panel tablon;
  panel_abierto panel;
  std::string base, token;
  int puerto = 0;

  void SetUp() override {
    tablon_publicar(tablon, estado_panel{});
    std::string direccion, error;
    opciones_panel o;
    o.sesion = true;
    o.trabajo = trabajo.ruta();
    panel = panel_abrir(0, tablon, [](const suceso&) {}, direccion, error, o);
    ASSERT_TRUE(panel) << error;
    base = direccion.substr(0, direccion.find("/?t="));
    token = direccion.substr(direccion.find("/?t=") + 4);
    puerto = std::stoi(base.substr(base.rfind(':') + 1));
    trabajo.escribir("hecho.vlk", "SALIDA(1,ON);\n");
    fuera.escribir("fuera.vlk", "fuera\n");
    fs::create_symlink(fuera.de("fuera.vlk"), trabajo.ruta() / "enlace.vlk");
  }
  void TearDown() override { panel.reset(); }

  httplib::Client cliente() {
    httplib::Client c("127.0.0.1", puerto);
    c.set_read_timeout(5s);
    return c;
  }
  std::string cuerpo(const std::string& nombre, const std::string& texto = "SALIDA(2,ON);\n") {
    return "{\"nombre\":" + cadena(nombre) + ",\"texto\":" + cadena(texto) + ",\"version\":null,\"reemplazar\":false}";
  }
};

TEST_F(RutasSesion, PeticionesHostilesSeRechazanYNoEscribenNada) {
  const auto antes_trabajo = todo(trabajo.ruta()), antes_fuera = todo(fuera.ruta());
  const std::string json = "application/json";
  const httplib::Headers origen = {{"Origin", base}};
  const std::string clave = "?t=" + token;
  const struct {
    const char* que;
    std::string ruta;
    httplib::Headers cab;
    std::string cuerpo, tipo;
    int estado;
  } casos[] = {
      {"path traversal", "/fichero" + clave, origen, cuerpo("../fuera.vlk"), json, 400},
      {"traversal to the folder beside", "/fichero" + clave, origen,
       cuerpo("../" + fuera.ruta().filename().string() + "/x.vlk"), json, 400},
      {"absolute path", "/fichero" + clave, origen, cuerpo(fuera.de("x.vlk")), json, 400},
      {"a folder in the name", "/fichero" + clave, origen, cuerpo("sub/x.vlk"), json, 400},
      {"backslash", "/fichero" + clave, origen, cuerpo("..\\x.vlk"), json, 400},
      {"through a link in the folder", "/fichero" + clave, origen,
       "{\"nombre\":\"enlace.vlk\",\"texto\":\"dentro\",\"reemplazar\":true}", json, 403},
      {"reserved name", "/fichero" + clave, origen, cuerpo("CON.vlk"), json, 400},
      {"reserved name, lower case", "/fichero" + clave, origen, cuerpo("nul.mundo"), json, 400},
      {"reserved port name", "/fichero" + clave, origen, cuerpo("com1.vlk"), json, 400},
      {"another extension", "/fichero" + clave, origen, cuerpo("x.sh"), json, 400},
      {"a lesson's extension", "/fichero" + clave, origen, cuerpo("x.md"), json, 400},
      {"no name", "/fichero" + clave, origen, "{\"texto\":\"x\"}", json, 400},
      {"a program over 64 KB", "/fichero" + clave, origen, cuerpo("grande.vlk", std::string(65537, 'a')), json, 413},
      {"a world over 1 MB", "/fichero" + clave, origen, cuerpo("grande.mundo", std::string((1 << 20) + 1, 'a')),
       json, 413},
      {"a check over 64 KB", "/comprobar" + clave, origen, "{\"texto\":" + cadena(std::string(65537, 'a')) + "}",
       json, 413},
      {"missing key", "/fichero", origen, cuerpo("x.vlk"), json, 403},
      {"wrong key", "/fichero?t=" + std::string(32, '0'), origen, cuerpo("x.vlk"), json, 403},
      {"foreign Origin", "/fichero" + clave, {{"Origin", "http://ataque.example"}}, cuerpo("x.vlk"), json, 403},
      {"no Origin", "/fichero" + clave, {}, cuerpo("x.vlk"), json, 403},
      {"form-encoded body", "/fichero" + clave, origen, "nombre=x.vlk&texto=SALIDA", "application/x-www-form-urlencoded",
       415},
      {"JSON sent as text", "/fichero" + clave, origen, cuerpo("x.vlk"), "text/plain", 415},
      {"multipart form", "/ejecutar" + clave, origen,
       "--x\r\nContent-Disposition: form-data; name=\"nombre\"\r\n\r\nx.vlk\r\n--x--\r\n",
       "multipart/form-data; boundary=x", 415},
      {"not JSON", "/fichero" + clave, origen, "{\"nombre\":\"x.vlk\",", json, 400},
      {"an existing file, not confirmed", "/fichero" + clave, origen, cuerpo("hecho.vlk"), json, 409},
      {"an old version of it", "/fichero" + clave, origen,
       "{\"nombre\":\"hecho.vlk\",\"texto\":\"x\",\"version\":\"0-0\",\"reemplazar\":false}", json, 409},
      {"a run while intvelko is not at its prompt", "/ejecutar" + clave, origen, cuerpo("x.vlk"), json, 409},
      {"an order with no program running", "/control" + clave, origen, "{\"orden\":\"parar\"}", json, 409},
      {"an unknown order", "/control" + clave, origen, "{\"orden\":\"borrar\"}", json, 400},
      {"a world with no world to change", "/mundo" + clave, origen, cuerpo("x.mundo", "suelo 100 100\n"), json, 409},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    auto r = cliente().Post(c.ruta.c_str(), c.cab, c.cuerpo, c.tipo.c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.estado) << r->body;
  }
  // A body beyond every bound is refused on its headers, before it is read.
  {
    conexion_panel x(puerto);
    ASSERT_TRUE(x.enviar("POST /fichero" + clave + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(puerto) +
                         "\r\nOrigin: " + base + "\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(3 << 20) + "\r\n\r\n{\"nombre\":\"x.vlk\""));
    std::string r = x.leer_hasta("\r\n\r\n", 5s);
    EXPECT_EQ(r.rfind("HTTP/1.1 413 ", 0), 0u) << r;
    EXPECT_TRUE(x.colgada_en(2s));
  }
  const struct {
    const char* que;
    std::string ruta;
    int estado;
  } lecturas[] = {
      {"read by traversal", "/fichero" + clave + "&carpeta=trabajo&nombre=..%2Ffuera.vlk", 400},
      {"read by absolute path", "/fichero" + clave + "&carpeta=trabajo&nombre=%2Fetc%2Fpasswd", 400},
      {"read of another folder", "/fichero" + clave + "&carpeta=..&nombre=fuera.vlk", 400},
      {"read through a link", "/fichero" + clave + "&carpeta=trabajo&nombre=enlace.vlk", 403},
      {"read of a reserved name", "/fichero" + clave + "&carpeta=trabajo&nombre=aux.vlk", 400},
      {"read of a missing file", "/fichero" + clave + "&carpeta=trabajo&nombre=no.vlk", 404},
      {"read without the key", "/fichero?carpeta=trabajo&nombre=hecho.vlk", 403},
      {"a trace from nowhere", "/traza" + clave + "&desde=-1", 400},
  };
  for (const auto& c : lecturas) {
    SCOPED_TRACE(c.que);
    auto r = cliente().Get(c.ruta.c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.estado) << r->body;
    EXPECT_EQ(r->body.find("fuera\\n"), std::string::npos);
  }
  EXPECT_EQ(todo(trabajo.ruta()), antes_trabajo);
  EXPECT_EQ(todo(fuera.ruta()), antes_fuera);
}

// The same routes used as the page uses them: a file listed, read, written with the
// version it was read at, refused with an older one, and a program checked.
TEST_F(RutasSesion, PasanLasPeticionesDeLaPropiaPagina) {
  const httplib::Headers origen = {{"Origin", base}};
  const std::string clave = "?t=" + token;
  auto l = cliente().Get(("/ficheros" + clave).c_str());
  ASSERT_TRUE(l);
  EXPECT_EQ(l->status, 200);
  EXPECT_NE(l->body.find("{\"nombre\":\"hecho.vlk\",\"carpeta\":\"trabajo\",\"tipo\":\"vlk\"}"), std::string::npos)
      << l->body;
  EXPECT_EQ(l->body.find("enlace.vlk"), std::string::npos) << l->body;
  auto f = cliente().Get(("/fichero" + clave + "&carpeta=trabajo&nombre=hecho.vlk").c_str());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->status, 200);
  const std::string version = version_de("SALIDA(1,ON);\n");
  EXPECT_EQ(f->body, "{\"nombre\":\"hecho.vlk\",\"carpeta\":\"trabajo\",\"texto\":\"SALIDA(1,ON);\\n\",\"version\":\"" +
                         version + "\"}");
  auto w = cliente().Post(("/fichero" + clave).c_str(), origen,
                          "{\"nombre\":\"hecho.vlk\",\"texto\":\"SALIDA(3,ON);\\n\",\"version\":\"" + version +
                              "\",\"reemplazar\":false}",
                          "application/json; charset=utf-8");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->status, 200) << w->body;
  EXPECT_EQ(w->body, "{\"version\":\"" + version_de("SALIDA(3,ON);\n") + "\"}");
  EXPECT_EQ(leer(trabajo.ruta() / "hecho.vlk"), "SALIDA(3,ON);\n");
  // A second tab still holding the first version is told the file changed.
  auto v = cliente().Post(("/fichero" + clave).c_str(), origen,
                          "{\"nombre\":\"hecho.vlk\",\"texto\":\"x\",\"version\":\"" + version + "\",\"reemplazar\":false}",
                          "application/json");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->status, 409);
  EXPECT_EQ(v->body, "{\"motivo\":\"cambiado\"}");
  const struct {
    const char* texto;
    const char* respuesta;
  } comprobaciones[] = {
      {"SALIDA(1,ON);\\n", "{\"ok\":true,\"mensaje\":\"OK!\"}"},
      {"SALIDA(1,ON);\\nSALIDA(9,ON);\\n",
       "{\"ok\":false,\"linea\":2,\"mensaje\":\"Error en linea 2!! Sentencia SALIDA: Numero de salida incorrecta\"}"},
  };
  for (const auto& c : comprobaciones) {
    SCOPED_TRACE(c.texto);
    auto r = cliente().Post(("/comprobar" + clave).c_str(), origen, std::string("{\"texto\":\"") + c.texto + "\"}",
                            "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, c.respuesta);
  }
}

}  // namespace
