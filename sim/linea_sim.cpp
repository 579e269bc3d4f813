#include "sim/linea_sim.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "platform/cableado.h"
#include "platform/reloj.h"
#include "sim/mundo_placa.h"
#include "sim/opciones.h"
#include "sim/abridor_panel.h"
#include "sim/panel_estado.h"
#include "sim/placa.h"
#include "sim/vcd.h"
#include "platform/ruta.h"

namespace {

// The board runs in steps whose ends are a function of the board's own state and of
// the program's waits, never of the wall clock: a grid of this much while anything
// may happen on the wire, so that a frame the board starts is handed to the PC at the
// step that its stop bit ends (shorter than the 9.6 bit times to that at any rate the
// PC sets), and while the chip only waits, up to the end of its wait, or this much at
// the most, so that the panel sees the time move.
constexpr instante rejilla = 500'000;
constexpr instante paso_ocioso = 33'000'000;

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

// The board may run this far ahead of the wall clock at its pace before it sleeps,
// and no farther behind than the second figure: past it, the pace starts afresh from
// where the board stands instead of racing to catch up.
constexpr tiempo_ns adelanto_pared = 1'000'000;
constexpr tiempo_ns retraso_pared = 100'000'000;

// The panel gets the board's state this often at the most, in wall time.
constexpr tiempo_ns cada_publicacion = 33'000'000;

// A step of the board while it is frozen.
constexpr instante paso_congelado = 100'000'000;

// A frame from the board can reach the PC once the PC's receiver has sampled its
// stop bit, 9 + 9/16 bit times after the start edge; waking a little later, at
// 9.6, finds it taken.
constexpr double bits_hasta_entrega = 9.6;

// A panel action, stamped with the board time it arrived at.
struct accion {
  instante t;
  suceso s;
  std::shared_ptr<const descripcion_mundo> mundo;  // set: the board's world becomes this one
};

struct orden {
  enum class tipo : std::uint8_t { trama, dtr, baudios };
  tipo que;
  instante t;
  std::uint8_t dato = 0;
  double bit = 0;
  bool alto = false;
};

// A line of the trace that a thread other than the board's runner asks for.
struct nota {
  instante t;
  std::string ev;
  double numero = 0;
  std::string palabra;  // empty: the number is the value; "-": no value
};

bool es_control(tipo_suceso t) {
  return t == tipo_suceso::congelar || t == tipo_suceso::seguir || t == tipo_suceso::paso ||
         t == tipo_suceso::velocidad;
}

class linea_sim final : public linea, public clase_reloj {
 public:
  linea_sim(opciones_sim o, const byte* imagen, receptor_linea& r, std::unique_ptr<traza> tr,
            std::unique_ptr<vcd> ondas, bool reloj_del_proceso)
      : receptor_(r), tr_(std::move(tr)), ondas_(std::move(ondas)), sucesos_(std::move(o.sucesos)),
        acompasada_(reloj_del_proceso), velocidad_(o.velocidad),
        limite_(o.segundos > 0 ? o.segundos * 1'000'000'000 : siempre), con_panel_(o.panel), servidor_(imagen) {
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
    reanclar();
    if (acompasada_) reloj_instalar(this);
    hilo_ = std::thread([this] { correr(); });
  }

  ~linea_sim() override { cerrar(); }

  // The panel's actions reach the board as scenario events do, at the moment they arrive;
  // those of the clock take effect at once. Returns the line that tells the user where
  // the page is, or why there is none.
  std::string abrir_panel(int puerto) {
    abridor_panel abrir = abridor_panel_vigente();
    if (!abrir) return "sim: panel: este programa no sirve la página; la placa sigue sin panel";
    std::string direccion, error;
    panel_ = abrir(
        puerto, tablon_,
        [this](const suceso& s) {
          std::lock_guard lk(m_);
          if (es_control(s.tipo)) controlar(s);
          else acciones_.push_back(accion{instante_de_efecto(), s, nullptr});
          despertar_.notify_all();
        },
        [this](const std::string& ruta, std::string& error) {
          auto d = std::make_shared<descripcion_mundo>();
          if (!mundo_leer(ruta, *d, error)) return false;
          std::lock_guard lk(m_);
          acciones_.push_back(accion{instante_de_efecto(), suceso{}, std::move(d)});
          despertar_.notify_all();
          return true;
        },
        direccion, error);
    return panel_ ? "Panel de la placa: " + direccion : error;
  }

  void fijar_baudios(unsigned baudios) override {
    if (baudios == 0) return;
    std::lock_guard lk(m_);
    bit_pc_ = bit_ns(baudios);
    ordenes_.push_back(orden{orden::tipo::baudios, instante_de_efecto(), 0, bit_pc_, false});
    despertar_.notify_all();
  }

  int listo_enviar() override {
    std::lock_guard lk(m_);
    return presente() >= ultima_salida_ ? 1 : 0;
  }

  void enviar(std::uint8_t c) override {
    std::unique_lock lk(m_);
    // Like the UART's holding register: the byte waits until the previous one has
    // moved into the shift register, then follows it back to back.
    while (!parar_ && presente() < ultima_salida_) {
      if (acompasada_) correr_turno(lk, ultima_salida_, true);
      else hueco_.wait_until(lk, pared_instante(pared_de(ultima_salida_)));
    }
    if (parar_) return;
    instante inicio = std::max(instante_de_efecto(), tx_libre_);
    ordenes_.push_back(orden{orden::tipo::trama, inicio, c, bit_pc_, false});
    ultima_salida_ = inicio;
    tx_libre_ = inicio + static_cast<instante>(std::llround(bits_por_trama * bit_pc_));
    despertar_.notify_all();
  }

  void dtr(bool alto) override {
    std::lock_guard lk(m_);
    if (parar_) return;
    ordenes_.push_back(orden{orden::tipo::dtr, instante_de_efecto(), 0, 0, alto});
    despertar_.notify_all();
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
      if (acompasada_) {
        congelado_ = false;
        while (!parar_ && corrido_ < drenado) correr_turno(lk, drenado, true);
        reloj_instalar(nullptr);
      } else {
        auto falta = std::chrono::nanoseconds(std::max<tiempo_ns>(0, pared_de(drenado) - pared_ns()));
        hueco_.wait_for(lk, falta + holgura_cierre, [&] { return corrido_ >= drenado; });
      }
      parar_ = true;
    }
    despertar_.notify_all();
    hueco_.notify_all();
    if (hilo_.joinable()) hilo_.join();
    escribir_notas();
    if (p_.dtr) {
      traza_valor(tr_.get(), placa_ahora(p_), "dtr", 0);
      placa_fijar_dtr(p_, false);
    }
    vcd_cerrar(ondas_.get(), placa_ahora(p_));
  }

  // The process's clock, when the line is it: the board's time as the program sees it.
  tiempo_ns ahora() override {
    std::lock_guard lk(m_);
    return corrido_;
  }

  void esperar(std::unique_lock<std::mutex>* fuera, tiempo_ns hasta) override {
    if (fuera) fuera->unlock();
    {
      std::unique_lock lk(m_);
      if (bloqueos_ > 0) {
        // The board thread runs the board meanwhile.
        hueco_.wait(lk, [&] { return parar_ || corrido_ >= hasta; });
      } else {
        correr_turno(lk, hasta, true);
      }
    }
    if (fuera) fuera->lock();
  }

  void persona(bool esperando, bool bloqueado) override {
    std::unique_lock lk(m_);
    personas_ += esperando ? 1 : -1;
    if (bloqueado) bloqueos_ += esperando ? 1 : -1;
    reanclar();
    despertar_.notify_all();
    // The board's time is the program's again once the board thread has let the board go.
    if (bloqueos_ == 0) hueco_.wait(lk, [&] { return !hilo_corre_; });
  }

  void tecla(int c) override {
    std::lock_guard lk(m_);
    notas_.push_back(nota{corrido_, "tecla", static_cast<double>(c), {}});
  }

  bool agotado() override { return agotado_; }

 private:
  // The board's time that the wall clock has reached at the present pace.
  instante pared_a_placa(tiempo_ns w) const {
    double r = ritmo();
    if (std::isinf(r)) return siempre;
    return ancla_placa_ + static_cast<instante>(static_cast<double>(w - ancla_pared_) * r);
  }
  // The wall moment at which the board, at the present pace, is due at `t`.
  tiempo_ns pared_de(instante t) const {
    double r = ritmo();
    if (std::isinf(r)) return ancla_pared_;
    return ancla_pared_ + static_cast<tiempo_ns>(static_cast<double>(t - ancla_placa_) / r);
  }
  // The pace: while a person may answer, no faster than the wall clock.
  // A line that runs by itself keeps a finite pace: its stamps come from the wall.
  double ritmo() const {
    double v = acompasada_ ? velocidad_ : std::min(velocidad_, velocidad_maxima);
    return personas_ > 0 ? std::min(v, 1.0) : v;
  }
  void reanclar() {
    ancla_pared_ = pared_ns();
    ancla_placa_ = corrido_;
  }
  // What the PC side sees as now: the board's time where it stopped, or on a line that
  // runs by itself, the wall clock's at the pace.
  instante presente() const { return acompasada_ ? corrido_ : std::min(pared_a_placa(pared_ns()), siempre - 1); }
  // The earliest moment a PC event may take effect: now, and never where the board has already been.
  instante instante_de_efecto() const { return acompasada_ ? horizonte_ : std::max(presente(), horizonte_); }

  // Under m_: an action on the clock, from the page or the scenario.
  void controlar(const suceso& s) {
    instante t = corrido_;
    switch (s.tipo) {
      case tipo_suceso::congelar:
        congelado_ = true;
        paso_hasta_ = corrido_;
        notas_.push_back(nota{t, "congelar", 0, "-"});
        break;
      case tipo_suceso::seguir:
        if (congelado_) reanclar();
        congelado_ = false;
        notas_.push_back(nota{t, "seguir", 0, "-"});
        break;
      case tipo_suceso::paso:
        if (!congelado_) return;
        paso_hasta_ = std::max(paso_hasta_, corrido_) + paso_congelado;
        notas_.push_back(nota{t, "paso", 0, "-"});
        break;
      case tipo_suceso::velocidad:
        velocidad_ = s.ritmo;
        reanclar();
        notas_.push_back(nota{t, "velocidad", s.ritmo, std::isinf(s.ritmo) ? "max" : ""});
        break;
      default: return;
    }
    publicar_reloj();
  }

  // Under m_ (or once the board thread has ended): the lines others asked for, in order.
  void escribir_notas() {
    for (const nota& n : notas_) {
      if (n.palabra == "-") traza_evento(tr_.get(), n.t, n.ev.c_str());
      else if (!n.palabra.empty()) traza_palabra(tr_.get(), n.t, n.ev.c_str(), n.palabra.c_str());
      else traza_numero(tr_.get(), n.t, n.ev.c_str(), n.numero);
    }
    notas_.clear();
  }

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

  // A world from the page: the robot at its start, its motors as the pins stand.
  void cambiar_mundo(const descripcion_mundo& d) {
    instante t = placa_ahora(p_);
    mundo_ = std::make_unique<mundo_placa>();
    mundo_placa_iniciar(*mundo_, d, tr_.get());
    mundo_placa_motores(*mundo_, placa_pines(p_)[puerto_b], t);
    fijar_entradas(entradas_);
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
      case tipo_suceso::congelar:
      case tipo_suceso::seguir:
      case tipo_suceso::paso:
      case tipo_suceso::velocidad: controles_guion_.push_back(s); break;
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

  // The board thread: runs the board whenever the program does not, that is while
  // the line runs by itself or while the program is blocked on the keyboard.
  void correr() {
    std::unique_lock lk(m_);
    while (!parar_) {
      if (!turno_hilo()) {
        despertar_.wait(lk);
        continue;
      }
      hilo_corre_ = true;
      correr_turno(lk, siempre, false);
      hilo_corre_ = false;
      hueco_.notify_all();
    }
  }

  bool turno_hilo() const { return !acompasada_ || bloqueos_ > 0; }

  // Under m_: the PC's frames go onto the wire at their start edges; DTR and rate
  // changes and the panel's actions wait for the board to reach their stamps.
  void tomar_llegado() {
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

  // Where the next event waiting for the board comes from, and when.
  enum class fuente : std::uint8_t { ninguna, orden, accion, guion, mundo };
  std::pair<instante, fuente> proximo_evento() const {
    std::pair<instante, fuente> r{siempre, fuente::ninguna};
    auto tomar_si_antes = [&](instante t, fuente f) {
      if (t < r.first) r = {t, f};
    };
    if (!pendientes_.empty()) tomar_si_antes(pendientes_.front().t, fuente::orden);
    if (!acciones_pendientes_.empty()) tomar_si_antes(acciones_pendientes_.front().t, fuente::accion);
    if (siguiente_ < sucesos_.size()) tomar_si_antes(desde_ms(sucesos_[siguiente_].ms), fuente::guion);
    if (mundo_) tomar_si_antes(mundo_placa_proximo(*mundo_), fuente::mundo);
    return r;
  }

  // Where the next step ends, toward `hasta`: at the next event, the PC's receiver
  // taking a frame, the end of the allotted time, and the grid, or while the chip
  // only waits and the wire is quiet, the end of its wait.
  instante fin_de_paso(instante hasta) const {
    const instante a = corrido_;
    instante b = std::min({hasta, proximo_evento().first, proxima_entrega()});
    if (!agotado_) b = std::min(b, limite_);
    instante ocio = placa_ociosa_hasta(p_);
    if (sci_quieta(p_.s) && rx_pc_.f != muestreador::fase::en_trama && ocio > a + rejilla)
      b = std::min({b, ocio, a + paso_ocioso});
    else
      b = std::min(b, (a / rejilla + 1) * rejilla);
    if (b <= a) b = proximo_evento().first <= a ? a : a + ns_por_ciclo;
    return b;
  }

  // Under m_ (released while the board runs): runs the board toward `hasta` in steps,
  // each at the pace's moment. Returns once it is there; for the program (`pc`), also
  // as soon as a frame or a BREAK reached it; for the board thread, once its turn ends.
  void correr_turno(std::unique_lock<std::mutex>& lk, instante hasta, bool pc) {
    while (!parar_) {
      if (pc ? corrido_ >= hasta : !turno_hilo()) return;
      tomar_llegado();
      escribir_notas();
      if (congelado_ && paso_hasta_ <= corrido_) {
        // The page sees the board where it stopped, not its last state of the rate limit.
        if (publicado_.tiempo != corrido_) publicar_panel(true);
        despertar_.wait(lk);
        continue;
      }
      instante b = fin_de_paso(hasta);
      if (congelado_) b = std::min(b, paso_hasta_);
      if (!std::isinf(ritmo())) {
        const tiempo_ns debido = pared_de(b), ya = pared_ns();
        if (ya + adelanto_pared < debido) {
          despertar_.wait_until(lk, pared_instante(debido - adelanto_pared));
          continue;
        }
        if (ya - debido > retraso_pared) reanclar();
      }
      horizonte_ = b + margen;
      const std::uint32_t entregadas = tramas_placa_;
      lk.unlock();
      correr_hasta(b);
      vcd_volcar(ondas_.get(), b);
      lk.lock();
      corrido_ = b;
      for (const suceso& s : controles_guion_) controlar(s);
      controles_guion_.clear();
      if (!agotado_ && corrido_ >= limite_) {
        agotado_ = true;
        traza_evento(tr_.get(), corrido_, "fin_tiempo");
      }
      publicar_panel(congelado_);
      hueco_.notify_all();
      if (pc && tramas_placa_ != entregadas) return;
    }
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
          if (acciones_pendientes_.front().mundo) cambiar_mundo(*acciones_pendientes_.front().mundo);
          else aplicar(acciones_pendientes_.front().s);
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

  // Under m_, by the board's runner: what the panel shows, at most every so often in
  // wall time unless `ya`.
  void publicar_panel(bool ya) {
    if (!con_panel_) return;
    const tiempo_ns w = pared_ns();
    if (!ya && w - publicado_en_ < cada_publicacion) return;
    publicado_en_ = w;
    estado_panel e = foto_panel(p_, servidor_, tramas_pc_, tramas_placa_);
    if (mundo_) foto_mundo(*mundo_, e);
    e.tiempo = corrido_;
    e.velocidad = velocidad_;
    e.congelado = congelado_;
    if (e == publicado_) return;
    publicado_ = e;
    tablon_publicar(tablon_, e);
  }

  // Under m_: the clock's part of what the panel shows changed while the board stands.
  void publicar_reloj() {
    if (!con_panel_) return;
    publicado_.velocidad = velocidad_;
    publicado_.congelado = congelado_;
    tablon_publicar(tablon_, publicado_);
  }

  receptor_linea& receptor_;
  std::unique_ptr<traza> tr_;
  std::unique_ptr<vcd> ondas_;  // null without the option
  std::vector<suceso> sucesos_;
  const bool acompasada_;  // the process's clock: the board runs only while the program waits

  // Shared with the program thread, under m_.
  std::mutex m_;
  std::condition_variable despertar_, hueco_;
  std::deque<orden> ordenes_;
  std::deque<accion> acciones_;  // from the panel, not yet taken by the board's runner
  std::vector<nota> notas_;
  instante horizonte_ = margen;
  bool parar_ = false;
  bool cerrando_ = false;
  instante corrido_ = 0;  // the board has run up to here
  double bit_pc_ = bit_ns(9600);
  instante tx_libre_ = 0;       // the PC's shift register is free from here
  instante ultima_salida_ = 0;  // start of the last byte handed to it
  double velocidad_;
  bool congelado_ = false;
  instante paso_hasta_ = 0;  // while frozen, the board may still run up to here
  int personas_ = 0;         // waits for a person under way
  int bloqueos_ = 0;         // of them, those blocked on the keyboard
  bool hilo_corre_ = false;  // the board thread has the board
  tiempo_ns ancla_pared_ = 0;
  instante ancla_placa_ = 0;
  tiempo_ns publicado_en_ = 0;
  const instante limite_;
  std::atomic<bool> agotado_{false};

  // The board runner's own (the board thread's, or the program's while it waits).
  placa p_;
  std::deque<orden> pendientes_;           // DTR and rate changes, in time order
  std::deque<accion> acciones_pendientes_;  // the panel's, in time order
  std::vector<suceso> controles_guion_;    // the scenario's actions on the clock, of the step just run
  std::size_t siguiente_ = 0;               // next scenario event
  std::unique_ptr<mundo_placa> mundo_;      // null without a world
  std::uint8_t entradas_ = 0xFF;            // the inputs held on, as pin levels, the world's sensors aside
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
                                       receptor_linea& receptor, std::string& error, std::string* aviso,
                                       bool reloj_del_proceso) {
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
  auto l = std::make_unique<linea_sim>(std::move(o), imagen_cargada, receptor, std::move(tr), std::move(ondas),
                                       reloj_del_proceso);
  if (panel) {
    std::string linea_panel = l->abrir_panel(puerto_panel);
    if (aviso) *aviso = linea_panel;
  }
  return l;
}
