// The board panel's web server: one page that draws the board, a stream of its
// state (Server-Sent Events, one JSON object on every change) and a few POSTed
// actions, on 127.0.0.1 only, behind a random token that is part of the address.
// It runs in its own threads and only reads the board's published state, so a
// slow or absent browser costs the board nothing.
//
// Actions are the page's words: `entrada N on` / `entrada N off` (a button held and
// let go), `fijar N on` / `fijar N off` (the latch that keeps input N on), `reset`,
// `apagar`, `encender`. A page numbers its actions (`p`: the page, `n`: 1, 2, ...), so
// that they reach the board in the order it sent them whatever connection each takes.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>

#include "sim/abridor_panel.h"
#include "sim/panel_estado.h"

// State streams open at once; one more is answered 503.
inline constexpr int panel_flujos_maximos = 32;

struct panel_web;

struct cierre_panel {
  void operator()(panel_web* p) const;
};
using panel_abierto = std::unique_ptr<panel_web, cierre_panel>;

// Listens on 127.0.0.1:`puerto` (0: a free one) and serves `tablon`. Returns null
// with the reason in `error` when the port cannot be had; else the page's full
// address, token included, in `direccion`. The tablon must outlive the panel.
// Closing cuts every connection: it never waits for a client.
struct opciones_panel {
  bool placa_real = false;  // the board view shows what the program wrote and read
  // intvelko's session is served beside the board (by default when the process has one),
  // with its files in `trabajo` (by default the working folder).
  std::optional<bool> sesion;
  std::filesystem::path trabajo;
  // Takes a world written from the page as the board's own (null: no world to change).
  std::function<bool(const std::string& ruta, std::string& error)> cambiar_mundo;
};
panel_abierto panel_abrir(int puerto, tablon_panel& tablon, receptor_acciones acciones, std::string& direccion,
                          std::string& error, opciones_panel o = {});

// Whether a page is being served now, in this process.
bool panel_hay_abierto();

// Makes this server the one that a simulated board opened with the option `panel` serves from.
void panel_servir_placas_simuladas();
