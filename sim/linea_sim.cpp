#include "sim/linea_sim.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cableado.h"
#include "sim/mundo_placa.h"
#include "sim/opciones.h"
#include "sim/abridor_panel.h"
#include "sim/panel_estado.h"
#include "sim/placa.h"
#include "sim/vcd.h"
#include "platform/ruta.h"

namespace {

using reloj_sim = std::chrono::steady_clock;

// The board runs in slices of this much time, then sleeps until the wall clock
// catches up: short ones while bytes are on the wire, so that answers reach the
// PC as their frames end, longer ones while the line is quiet. A PC event wakes it.
constexpr instante rebanada = 1'000'000;
constexpr instante rebanada_quieta = 5'000'000;
constexpr instante quietud = 100'000'000;  // quiet this long after the PC's last event
// While the line is quiet and the chip only waits for an event, the board sleeps
// until that event, or at the most this long: a bound on how stale the board's own
// view (its trace, its panel) may grow if a wake-up is ever missed.
constexpr instante rebanada_ociosa = 100'000'000;

// While the robot moves, the panel is brought up to date at least this often.
constexpr instante rebanada_mundo = 25'000'000;

// PC events are stamped this far past what the board has run, so that one
// instruction's overshoot never lies beyond a byte's start edge.
constexpr instante margen = 50'000;

// Closing waits until the board has run this far past the PC's last stop bit:
// about two bit times at 9600 baud, room for the board's receiver, whose clock may
// lag the PC's by a few percent, to sample that stop bit and act on the byte.
constexpr instante margen_drenado = 200'000;
// A board thread that fell behind the wall clock gets this long on top before the
// line closes anyway.
constexpr auto holgura_cierre = std::chrono::seconds(1);

// A frame from the board can reach the PC once the PC's receiver has sampled its
// stop bit, 9 + 9/16 bit times after the start edge; waking a little later, at
// 9.6, finds it taken.
constexpr double bits_hasta_entrega = 9.6;

// A panel action, stamped with the board time it arrived at.
struct accion {
  instante t;
  suceso s;
};

struct orden {
  enum class tipo : std::uint8_t { trama, dtr, baudios };
  tipo que;
  instante t;
  std::uint8_t dato = 0;
  double bit = 0;
  bool alto = false;
};

class linea_sim final : public linea {
 public:
  linea_sim(opciones_sim o, const byte* imagen, receptor_linea& r, std::unique_ptr<traza> tr,
            std::unique_ptr<vcd> ondas)
      : receptor_(r), tr_(std::move(tr)), ondas_(std::move(ondas)), sucesos_(std::move(o.sucesos)),
        con_panel_(o.panel), servidor_(imagen) {
    origen_ = reloj_sim::now();
    placa_iniciar(p_, tr_.get());
    p_.config = o.config;
    if (ondas_) placa_grabar_ondas(p_, *ondas_);
    if (o.descripcion) {
      mundo_ = std::make_unique<mundo_placa>();
      mundo_placa_iniciar(*mundo_, *o.descripcion, tr_.get());
    }
    fijar_entradas(o.entradas);
    if (o.cargada) placa_encender_cargada(p_, imagen);
    else if (!o.apagada) placa_encender(p_);
    rx_pc_.bit = bit_pc_;
    hilo_ = std::thread([this] { correr(); });
  }

  ~linea_sim() override { cerrar(); }

  // The panel's actions reach the board as scenario events do, at the moment they arrive.
  // Returns the line that tells the user where the page is, or why there is none.
  std::string abrir_panel(int puerto) {
    abridor_panel abrir = abridor_panel_vigente();
    if (!abrir) return "sim: panel: este programa no sirve la página; la placa sigue sin panel";
    std::string direccion, error;
    panel_ = abrir(
        puerto, tablon_,
        [this](const suceso& s) {
          std::lock_guard lk(m_);
          acciones_.push_back(accion{sello(), s});
          despertar_.notify_one();
        },
        direccion, error);
    return panel_ ? "Panel de la placa: " + direccion : error;
  }

  void fijar_baudios(unsigned baudios) override {
    if (baudios == 0) return;
    std::lock_guard lk(m_);
    bit_pc_ = bit_ns(baudios);
    ordenes_.push_back(orden{orden::tipo::baudios, sello(), 0, bit_pc_, false});
    despertar_.notify_one();
  }

  int listo_enviar() override {
    std::lock_guard lk(m_);
    return ahora() >= ultima_salida_ ? 1 : 0;
  }

  void enviar(std::uint8_t c) override {
    std::unique_lock lk(m_);
    // Like the UART's holding register: the byte waits until the previous one has
    // moved into the shift register, then follows it back to back.
    while (!parar_ && ahora() < ultima_salida_)
      hueco_.wait_until(lk, origen_ + std::chrono::nanoseconds(ultima_salida_));
    if (parar_) return;
    instante inicio = std::max(sello(), tx_libre_);
    ordenes_.push_back(orden{orden::tipo::trama, inicio, c, bit_pc_, false});
    ultima_salida_ = inicio;
    tx_libre_ = inicio + static_cast<instante>(std::llround(bits_por_trama * bit_pc_));
    despertar_.notify_one();
  }

  void dtr(bool alto) override {
    std::lock_guard lk(m_);
    if (parar_) return;
    ordenes_.push_back(orden{orden::tipo::dtr, sello(), 0, 0, alto});
    despertar_.notify_one();
  }

  void cerrar() override {
    panel_.reset();
    {
      std::unique_lock lk(m_);
      if (parar_ || cerrando_) return;
      cerrando_ = true;
      // As a serial port's close drains its output first, the bytes already sent
      // reach the board, and the board acts on them, before the line goes.
      instante drenado = tx_libre_ + margen_drenado;
      hueco_.wait_for(lk, std::chrono::nanoseconds(drenado - ahora()) + holgura_cierre,
                      [&] { return corrido_ >= drenado; });
      parar_ = true;
    }
    despertar_.notify_all();
    hueco_.notify_all();
    if (hilo_.joinable()) hilo_.join();
    if (p_.dtr) {
      traza_valor(tr_.get(), placa_ahora(p_), "dtr", 0);
      placa_fijar_dtr(p_, false);
    }
    vcd_cerrar(ondas_.get(), placa_ahora(p_));
  }

 private:
  instante ahora() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(reloj_sim::now() - origen_).count();
  }
  // The earliest moment a PC event may take effect: now, and never where the board has already been.
  instante sello() const { return std::max(ahora(), horizonte_); }

  static void entregar(void* ctx, const trama_recibida& r) {
    auto& self = *static_cast<linea_sim*>(ctx);
    ++self.tramas_placa_;
    if (r.rotura) self.receptor_.recibido_break();
    else self.receptor_.recibido(r.dato);
  }

  // The board and the PC's receiver up to `t`.
  void avanzar(instante t) {
    placa_avanzar(p_, t);
    if (mundo_) mundo_placa_motores(*mundo_, placa_pines(p_)[puerto_b], t);
    muestreador_avanzar(rx_pc_, p_.s.txd, t, entregar, this);
    onda_podar(p_.s.txd, rx_pc_.f == muestreador::fase::en_trama ? rx_pc_.inicio : rx_pc_.pos);
  }

  void aplicar(const orden& o) {
    switch (o.que) {
      case orden::tipo::trama: break;
      case orden::tipo::baudios: rx_pc_.bit = o.bit; break;
      case orden::tipo::dtr:
        if (o.alto != p_.dtr) traza_valor(tr_.get(), placa_ahora(p_), "dtr", o.alto ? 1 : 0);
        placa_fijar_dtr(p_, o.alto);
        break;
    }
  }

  // The input pins: low where the option, a scenario or the panel holds an input on
  // (`nivel`), or where a sensor of the world is on.
  void fijar_entradas(std::uint8_t nivel) {
    entradas_ = nivel;
    std::uint8_t bajas = mundo_ ? mundo_placa_entradas(*mundo_) : 0;
    placa_fijar_entradas(p_, static_cast<std::uint8_t>(nivel & ~bajas));
  }

  void aplicar(const suceso& s) {
    instante t = placa_ahora(p_);
    switch (s.tipo) {
      case tipo_suceso::entradas: fijar_entradas(s.valor); break;
      case tipo_suceso::entrada: {
        auto bit = static_cast<std::uint8_t>(1u << (s.valor - 1));
        fijar_entradas(static_cast<std::uint8_t>(s.pulsada ? entradas_ & ~bit : entradas_ | bit));
        break;
      }
      case tipo_suceso::robot_mover:
        if (mundo_) mundo_placa_mover(*mundo_, pose_mundo{s.x, s.y, s.rumbo}, t);
        break;
      case tipo_suceso::mundo_reiniciar:
        if (mundo_) mundo_placa_reiniciar(*mundo_, t);
        break;
      case tipo_suceso::rastro_borrar:
        if (mundo_) mundo_placa_borrar_rastro(*mundo_, t);
        break;
      case tipo_suceso::reset: placa_pulsar_reset(p_); break;
      case tipo_suceso::apagar: placa_apagar(p_); break;
      case tipo_suceso::encender: placa_encender(p_); break;
      case tipo_suceso::ruido: sci_ruido(p_.s, s.valor, placa_ahora(p_)); break;
      case tipo_suceso::porta: placa_fijar_pin_a(p_, s.valor, s.alto); break;
    }
    if (mundo_) fijar_entradas(entradas_);
  }

  // When the PC's receiver may next have something to hand over.
  instante proxima_entrega() const {
    if (rx_pc_.f == muestreador::fase::en_trama) return muestreador_fin_trama(rx_pc_);
    instante bajada = onda_proxima_bajada(p_.s.txd, rx_pc_.pos);
    if (bajada == siempre) return siempre;
    return bajada + static_cast<instante>(bits_hasta_entrega * rx_pc_.bit);
  }

  // The board thread: take what arrived, run the board up to now, publish what it
  // shows, sleep until the next thing that needs it.
  void correr() {
    std::unique_lock lk(m_);
    while (!parar_) {
      instante objetivo = ahora();
      horizonte_ = objetivo + margen;
      tomar_llegado(objetivo);
      hueco_.notify_all();
      lk.unlock();

      correr_hasta(objetivo);
      publicar(objetivo);
      instante despierta = proxima_despertada(objetivo);

      lk.lock();
      corrido_ = objetivo;
      hueco_.notify_all();
      if (!parar_) despertar_.wait_until(lk, origen_ + std::chrono::nanoseconds(std::max(despierta, objetivo + 1)));
    }
  }

  // Under m_: the PC's frames go onto the wire at their start edges; DTR and rate
  // changes and the panel's actions wait for the board to reach their stamps.
  void tomar_llegado(instante objetivo) {
    if (!ordenes_.empty()) ultimo_pc_ = objetivo;
    for (const orden& o : ordenes_) {
      if (o.que == orden::tipo::trama) {
        onda_trama(p_.s.rxd, o.t, o.bit, o.dato);
        ++tramas_pc_;
      } else {
        pendientes_.push_back(o);
      }
    }
    ordenes_.clear();
    for (const accion& a : acciones_) acciones_pendientes_.push_back(a);
    acciones_.clear();
  }

  // Where the next event waiting for the board comes from, and when; the world's
  // steps among them unless `con_mundo` is off.
  enum class fuente : std::uint8_t { ninguna, orden, accion, guion, mundo };
  std::pair<instante, fuente> proximo_evento(bool con_mundo = true) const {
    std::pair<instante, fuente> r{siempre, fuente::ninguna};
    auto mirar = [&](instante t, fuente f) {
      if (t < r.first) r = {t, f};
    };
    if (!pendientes_.empty()) mirar(pendientes_.front().t, fuente::orden);
    if (!acciones_pendientes_.empty()) mirar(acciones_pendientes_.front().t, fuente::accion);
    if (siguiente_ < sucesos_.size()) mirar(desde_ms(sucesos_[siguiente_].ms), fuente::guion);
    if (mundo_ && con_mundo) mirar(mundo_placa_proximo(*mundo_), fuente::mundo);
    return r;
  }

  // Every event up to `hasta`, in time order, each with the board run up to it; then the board up to `hasta`.
  void correr_hasta(instante hasta) {
    for (;;) {
      auto [t, f] = proximo_evento();
      if (f == fuente::ninguna || t > hasta) break;
      avanzar(t);
      switch (f) {
        case fuente::orden:
          aplicar(pendientes_.front());
          pendientes_.pop_front();
          break;
        case fuente::accion:
          aplicar(acciones_pendientes_.front().s);
          acciones_pendientes_.pop_front();
          break;
        case fuente::guion: aplicar(sucesos_[siguiente_++]); break;
        case fuente::mundo:
          mundo_placa_paso(*mundo_, t);
          fijar_entradas(entradas_);
          break;
        case fuente::ninguna: break;
      }
    }
    avanzar(hasta);
  }

  // What shows the board, brought up to `hasta`: the waveform file and the panel.
  void publicar(instante hasta) {
    vcd_volcar(ondas_.get(), hasta);
    publicar_panel();
  }

  // The board needs its thread again at the earliest of: the next slice (short while
  // the PC is busy on the line, longer while it is quiet, and while the chip only
  // waits, when its wait ends), the PC's receiver taking a frame, or the next event.
  instante proxima_despertada(instante objetivo) const {
    bool quieta = objetivo - ultimo_pc_ > quietud && sci_quieta(p_.s);
    instante despierta = objetivo + (quieta ? rebanada_quieta : rebanada);
    if (quieta) despierta = std::max(despierta, std::min(placa_ociosa_hasta(p_), objetivo + rebanada_ociosa));
    despierta = std::min({despierta, proxima_entrega(), proximo_evento(false).first});
    // The world steps in the board's time whenever the board runs; it wakes the board
    // only for the panel's sake, often enough that the robot moves smoothly there.
    if (mundo_ && con_panel_ && mundo_placa_proximo(*mundo_) != siempre)
      despierta = std::min(despierta, objetivo + rebanada_mundo);
    return despierta;
  }

  void publicar_panel() {
    if (!con_panel_) return;
    estado_panel e = foto_panel(p_, servidor_, tramas_pc_, tramas_placa_);
    if (mundo_) foto_mundo(*mundo_, e);
    if (e == publicado_) return;
    publicado_ = e;
    tablon_publicar(tablon_, e);
  }

  receptor_linea& receptor_;
  std::unique_ptr<traza> tr_;
  std::unique_ptr<vcd> ondas_;  // null without the option
  std::vector<suceso> sucesos_;
  reloj_sim::time_point origen_;

  // Shared with the program thread, under m_.
  std::mutex m_;
  std::condition_variable despertar_, hueco_;
  std::deque<orden> ordenes_;
  std::deque<accion> acciones_;  // from the panel, not yet taken by the board thread
  instante horizonte_ = margen;
  bool parar_ = false;
  bool cerrando_ = false;
  instante corrido_ = 0;  // the board has run up to here
  double bit_pc_ = bit_ns(9600);
  instante tx_libre_ = 0;       // the PC's shift register is free from here
  instante ultima_salida_ = 0;  // start of the last byte handed to it

  // The board thread's own.
  placa p_;
  std::deque<orden> pendientes_;           // DTR and rate changes, in time order
  std::deque<accion> acciones_pendientes_;  // the panel's, in time order
  std::size_t siguiente_ = 0;               // next scenario event
  std::unique_ptr<mundo_placa> mundo_;      // null without a world
  std::uint8_t entradas_ = 0xFF;            // the inputs held on, as pin levels, the world's sensors aside
  instante ultimo_pc_ = 0;                  // when the PC last did something on the line
  bool con_panel_;
  const byte* servidor_;  // the server program's image, by which the panel tells it running
  estado_panel publicado_;
  std::uint32_t tramas_pc_ = 0, tramas_placa_ = 0;
  muestreador rx_pc_;
  std::thread hilo_;

  // The panel reads only the tablon; it goes first when the line closes.
  tablon_panel tablon_;
  std::unique_ptr<panel_servido> panel_;
};

}  // namespace

std::unique_ptr<linea> abrir_linea_sim(const std::string& opciones, const byte* imagen_cargada,
                                       receptor_linea& receptor, std::string& error, std::string* aviso) {
  opciones_sim o;
  if (!leer_opciones_sim(opciones, o, error)) return nullptr;
  if (o.cargada && !imagen_cargada) {
    error = "sim: cargada necesita el programa servidor";
    return nullptr;
  }
  // The waveform first: when it cannot be made, no trace has been started either.
  std::unique_ptr<vcd> ondas;
  if (!o.vcd.empty()) {
    ondas = std::make_unique<vcd>();
    if (!vcd_abrir(*ondas, o.vcd, error)) return nullptr;
  }
  auto tr = std::make_unique<traza>();
  if (!o.traza.empty() && !traza_abrir(*tr, o.traza, error)) {
    if (ondas) {
      ondas.reset();
      std::error_code ec;
      std::filesystem::remove(ruta_utf8(o.vcd), ec);
    }
    return nullptr;
  }
  int puerto_panel = o.puerto_panel;
  bool panel = o.panel;
  auto l = std::make_unique<linea_sim>(std::move(o), imagen_cargada, receptor, std::move(tr), std::move(ondas));
  if (panel) {
    std::string linea_panel = l->abrir_panel(puerto_panel);
    if (aviso) *aviso = linea_panel;
  }
  return l;
}
