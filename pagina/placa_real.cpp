#include "pagina/placa_real.h"

#include <atomic>
#include <thread>

#include "driver/sesion.h"
#include "pagina/panel.h"
#include "platform/cableado.h"

struct pagina_placa_real {
  tablon_panel tablon;
  std::atomic<bool> parar{false};
  std::thread hilo;
  panel_abierto panel;  // goes first: it reads the tablon
};

namespace {

// The session's port bytes as the board's pins; inputs not read yet show as off.
estado_panel foto_real(const foto_sesion& f) {
  estado_panel e;
  e.fase = fase_panel::servidor;
  for (std::size_t i = 0; i < e.pines.size(); ++i) e.pines[i] = f.puertos[i];
  if (!f.entradas_leidas) e.pines[puerto_c] = 0xFF;
  return e;
}

void publicar(pagina_placa_real& p) {
  std::uint64_t version = ~std::uint64_t{0};
  estado_panel ultimo;
  bool primero = true;
  while (!p.parar) {
    foto_sesion f;
    sesion_esperar(version, f, 100);
    estado_panel e = foto_real(f);
    if (primero || !(e == ultimo)) tablon_publicar(p.tablon, e);
    ultimo = e;
    primero = false;
  }
}

}  // namespace


void cierre_pagina_placa_real::operator()(pagina_placa_real* p) const {
  p->panel.reset();
  p->parar = true;
  if (p->hilo.joinable()) p->hilo.join();
  delete p;
}

pagina_real_abierta pagina_real_abrir(int puerto, std::string& direccion, std::string& error) {
  pagina_real_abierta p(new pagina_placa_real);
  p->hilo = std::thread([q = p.get()] { publicar(*q); });
  opciones_panel o;
  o.placa_real = true;
  // A real board's inputs are wired, not pressed from a page.
  p->panel = panel_abrir(
      puerto, p->tablon, [](const suceso&) {}, direccion, error, std::move(o));
  if (!p->panel) return nullptr;
  return p;
}

int puerto_pedido_pagina(const char* valor, std::string& error) {
  std::string v = valor ? valor : "";
  if (v.empty()) return -1;
  if (v == "1") return 0;
  if (v.size() <= 5 && v.find_first_not_of("0123456789") == std::string::npos) {
    int n = std::stoi(v);
    if (n >= 1024 && n <= 65535) return n;
  }
  error = "INTVELKO_PANEL=" + v + ": se espera 1 o un puerto de 1024 a 65535; sigue sin panel";
  return -1;
}
