// The page's routes of intvelko's session: checking a program, the files of the
// working folder and the course, a run asked for from the page, the run's keys and
// the world written from the page. Every request has passed the key, Host and Origin
// checks before it gets here.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include <httplib.h>

struct contexto_sesion {
  std::filesystem::path trabajo;  // intvelko's working folder, as it was when the page opened
  std::mutex escritura;           // one write at a time, its version check included
  // The board's world becomes the one written (null: no simulated world to change);
  // false with the world reader's one-line refusal.
  std::function<bool(const std::string& ruta, std::string& error)> cambiar_mundo;
};

void rutas_sesion(httplib::Server& s, contexto_sesion& c);

// The largest body a POST to `ruta` may carry (its JSON escaping included).
std::size_t cuerpo_maximo(const std::string& ruta);

// A JSON answer.
void responder_json(httplib::Response& res, int estado, const std::string& json);
