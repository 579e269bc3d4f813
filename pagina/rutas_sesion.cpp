#include "pagina/rutas_sesion.h"

#include <map>
#include <system_error>

#include "driver/intvelko.h"
#include "driver/sesion.h"
#include "mundo/mundo.h"
#include "pagina/ficheros.h"
#include "pagina/json_plano.h"
#include "pagina/traza_consola.h"

namespace {

using campos_json = std::map<std::string, valor_json>;

std::string motivo(const char* m) { return std::string("{\"motivo\":\"") + m + "\"}"; }

// A POST of the session takes a JSON object, and says so: a plain HTML form cannot.
bool cuerpo_json(const httplib::Request& req, httplib::Response& res, campos_json& c) {
  std::string tipo = req.get_header_value("Content-Type");
  std::string base = tipo.substr(0, tipo.find(';'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base != "application/json") {
    responder_json(res, 415, motivo("tipo"));
    return false;
  }
  if (!leer_objeto_json(req.body, c)) {
    responder_json(res, 400, motivo("json"));
    return false;
  }
  return true;
}

const valor_json* campo(const campos_json& c, const char* nombre, valor_json::tipo t) {
  auto i = c.find(nombre);
  return i != c.end() && i->second.t == t ? &i->second : nullptr;
}

const char* nombre_tipo(tipo_fichero t) {
  switch (t) {
    case tipo_fichero::vlk: return "vlk";
    case tipo_fichero::mundo: return "mundo";
    case tipo_fichero::md: return "md";
  }
  return "";
}

void servir_comprobar(const httplib::Request& req, httplib::Response& res) {
  campos_json c;
  if (!cuerpo_json(req, res, c)) return;
  const valor_json* texto = campo(c, "texto", valor_json::tipo::cadena);
  if (!texto) return responder_json(res, 400, motivo("texto"));
  if (texto->texto.size() > largo_maximo_programa) return responder_json(res, 413, motivo("grande"));
  unsigned linea = 0;
  std::string mensaje;
  bool ok = comprobar_programa(texto->texto, linea, mensaje);
  std::string j = std::string("{\"ok\":") + (ok ? "true" : "false");
  if (!ok) j += ",\"linea\":" + std::to_string(linea);
  responder_json(res, 200, j + ",\"mensaje\":" + cadena_json(mensaje) + "}");
}

void servir_ficheros(contexto_sesion& c, httplib::Response& res) {
  std::string j = "{\"ficheros\":[";
  bool primero = true;
  auto poner = [&](const std::filesystem::path& carpeta, const char* nombre_carpeta, bool lecciones) {
    for (const fichero_listado& f : listar_carpeta(carpeta, lecciones)) {
      if (!primero) j += ',';
      primero = false;
      j += "{\"nombre\":" + cadena_json(f.nombre) + ",\"carpeta\":\"" + nombre_carpeta + "\",\"tipo\":\"" +
           nombre_tipo(f.tipo) + "\"}";
    }
  };
  poner(c.trabajo, "trabajo", false);
  poner(carpeta_curso(), "curso", true);
  responder_json(res, 200, j + "]}");
}

void servir_fichero(contexto_sesion& c, const httplib::Request& req, httplib::Response& res) {
  std::string carpeta = req.get_param_value("carpeta"), nombre = req.get_param_value("nombre");
  bool curso = carpeta == "curso";
  tipo_fichero t;
  if ((!curso && carpeta != "trabajo") || !nombre_fichero_valido(nombre, curso, t))
    return responder_json(res, 400, motivo("nombre"));
  std::string texto;
  switch (leer_fichero(curso ? carpeta_curso() : c.trabajo, nombre, largo_maximo(t), texto)) {
    case lectura::no_existe: return responder_json(res, 404, motivo("no_existe"));
    case lectura::no_legible: return responder_json(res, 403, motivo("no_legible"));
    case lectura::leido: break;
  }
  responder_json(res, 200,
                 "{\"nombre\":" + cadena_json(nombre) + ",\"carpeta\":\"" + carpeta + "\",\"texto\":" +
                     cadena_json(texto) + ",\"version\":" + cadena_json(version_de(texto)) + "}");
}

// A write asked for in the body `c`, of a name of the kind `tipo`; false when it was
// refused, with the answer already in `res`. The caller holds the write lock.
bool escribir_pedido(contexto_sesion& ctx, const campos_json& c, tipo_fichero tipo, httplib::Response& res,
                     std::string& nombre, std::string& version_nueva) {
  const valor_json* n = campo(c, "nombre", valor_json::tipo::cadena);
  const valor_json* texto = campo(c, "texto", valor_json::tipo::cadena);
  tipo_fichero t;
  if (!n || !nombre_fichero_valido(n->texto, false, t) || t != tipo) {
    responder_json(res, 400, motivo("nombre"));
    return false;
  }
  if (!texto) {
    responder_json(res, 400, motivo("texto"));
    return false;
  }
  if (texto->texto.size() > largo_maximo(tipo)) {
    responder_json(res, 413, motivo("grande"));
    return false;
  }
  const valor_json* v = campo(c, "version", valor_json::tipo::cadena);
  bool reemplazar = campo(c, "reemplazar", valor_json::tipo::verdadero) != nullptr;
  std::string error;
  nombre = n->texto;
  switch (escribir_fichero(ctx.trabajo, nombre, texto->texto, v ? &v->texto : nullptr, reemplazar, version_nueva,
                           error)) {
    case escritura::escrito: return true;
    case escritura::existe: responder_json(res, 409, motivo("existe")); return false;
    case escritura::cambiado: responder_json(res, 409, motivo("cambiado")); return false;
    case escritura::no_regular: responder_json(res, 403, motivo("no_regular")); return false;
    case escritura::error:
      responder_json(res, 500, "{\"motivo\":\"error\",\"error\":" + cadena_json(error) + "}");
      return false;
  }
  return false;
}

// /fichero writes either kind, by its name; /mundo a world only, which the board then takes.
void servir_guardar(contexto_sesion& ctx, const httplib::Request& req, httplib::Response& res, bool al_tablero) {
  campos_json c;
  if (!cuerpo_json(req, res, c)) return;
  tipo_fichero tipo = tipo_fichero::vlk;
  const valor_json* n = campo(c, "nombre", valor_json::tipo::cadena);
  if (al_tablero || (n && nombre_fichero_valido(n->texto, false, tipo) && tipo == tipo_fichero::mundo))
    tipo = tipo_fichero::mundo;
  std::lock_guard lk(ctx.escritura);
  std::string nombre, version;
  if (al_tablero) {
    if (!ctx.cambiar_mundo) return responder_json(res, 409, motivo("sin_mundo"));
    // Read as intvelko will read it, before anything is written.
    const valor_json* texto = campo(c, "texto", valor_json::tipo::cadena);
    if (texto && texto->texto.size() <= largo_maximo_mundo) {
      descripcion_mundo d;
      std::string error;
      if (!mundo_analizar(texto->texto, n ? n->texto : "mundo", d, error))
        return responder_json(res, 422, "{\"motivo\":" + cadena_json(error) + "}");
    }
  }
  if (!escribir_pedido(ctx, c, tipo, res, nombre, version)) return;
  if (al_tablero) {
    std::string error;
    if (!ctx.cambiar_mundo((ctx.trabajo / nombre).string(), error))
      return responder_json(res, 422, "{\"motivo\":" + cadena_json(error) + "}");
  }
  responder_json(res, 200, "{\"version\":" + cadena_json(version) + "}");
}

void servir_ejecutar(contexto_sesion& ctx, const httplib::Request& req, httplib::Response& res) {
  campos_json c;
  if (!cuerpo_json(req, res, c)) return;
  // Nothing is written for a run that cannot start.
  if (sesion_foto().fase != fase_sesion::prompt) return responder_json(res, 409, motivo("ocupado"));
  std::lock_guard lk(ctx.escritura);
  std::string nombre, version;
  if (!escribir_pedido(ctx, c, tipo_fichero::vlk, res, nombre, version)) return;
  if (!sesion_pedir_ejecucion(nombre)) return responder_json(res, 409, motivo("ocupado"));
  responder_json(res, 200, "{\"version\":" + cadena_json(version) + "}");
}

void servir_control(const httplib::Request& req, httplib::Response& res) {
  campos_json c;
  if (!cuerpo_json(req, res, c)) return;
  const valor_json* o = campo(c, "orden", valor_json::tipo::cadena);
  static const std::map<std::string, orden_sesion> ordenes = {{"parar", orden_sesion::parar},
                                                             {"pausa", orden_sesion::pausa},
                                                             {"seguir", orden_sesion::seguir},
                                                             {"paso", orden_sesion::paso}};
  auto i = o ? ordenes.find(o->texto) : ordenes.end();
  if (i == ordenes.end()) return responder_json(res, 400, motivo("orden"));
  if (!sesion_ordenar(i->second)) return responder_json(res, 409, motivo("sin_programa"));
  res.status = 204;
}

void servir_traza(const httplib::Request& req, httplib::Response& res) {
  std::string d = req.get_param_value("desde");
  std::uint64_t desde = 0;
  if (d.empty() || d.size() > 19 || d.find_first_not_of("0123456789") != std::string::npos)
    return responder_json(res, 400, motivo("desde"));
  desde = std::stoull(d);
  std::string j = "{\"lineas\":[";
  bool primero = true;
  for (const linea_traza& l : traza_desde(desde)) {
    if (!primero) j += ',';
    primero = false;
    j += linea_traza_json(l);
  }
  responder_json(res, 200, j + "]}");
}

}  // namespace

void responder_json(httplib::Response& res, int estado, const std::string& json) {
  res.status = estado;
  res.set_header("Cache-Control", "no-store");
  res.set_content(json, "application/json; charset=utf-8");
}

std::size_t cuerpo_maximo(const std::string& ruta) {
  // JSON may write a byte as six ("\u0001"); a text of ordinary letters takes barely more than itself.
  if (ruta == "/accion") return 64;
  if (ruta == "/mundo" || ruta == "/fichero") return 2 * largo_maximo_mundo + 4096;
  if (ruta == "/control") return 256;
  return 2 * largo_maximo_programa + 4096;
}

void rutas_sesion(httplib::Server& s, contexto_sesion& c) {
  s.Post("/comprobar", [](const httplib::Request& req, httplib::Response& res) { servir_comprobar(req, res); });
  s.Get("/ficheros", [&c](const httplib::Request&, httplib::Response& res) { servir_ficheros(c, res); });
  s.Get("/fichero", [&c](const httplib::Request& req, httplib::Response& res) { servir_fichero(c, req, res); });
  s.Post("/fichero", [&c](const httplib::Request& req, httplib::Response& res) { servir_guardar(c, req, res, false); });
  s.Post("/ejecutar", [&c](const httplib::Request& req, httplib::Response& res) { servir_ejecutar(c, req, res); });
  s.Post("/control", [](const httplib::Request& req, httplib::Response& res) { servir_control(req, res); });
  s.Post("/mundo", [&c](const httplib::Request& req, httplib::Response& res) {
    servir_guardar(c, req, res, true);
  });
  s.Get("/traza", [](const httplib::Request& req, httplib::Response& res) { servir_traza(req, res); });
}
