// A line on a Windows serial port through the comm API: 8N1, no flow control, any
// rate the driver takes (7680 included), DTR driven by the program, a received BREAK
// from the port's error flags, the port held for exclusive use and its settings
// given back on close (DTR staying low).
#include "platform/puerto_serie.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/break_com.h"
#include "platform/consola.h"
#include "platform/errores_com.h"

namespace {

constexpr unsigned baudios_iniciales = 9600;
// How often a driver that reports no events and whose reads do not wait is read.
constexpr DWORD plazo_sin_eventos_ms = 10;
// What a write may take beyond the time its bytes need on the line.
constexpr DWORD margen_escritura_ms = 1000;

std::string texto_sistema(DWORD e) {
  char* b = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, e, 0, reinterpret_cast<char*>(&b), 0, nullptr);
  std::string t = n && b ? std::string(b, n) : std::string();
  if (b) LocalFree(b);
  while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ' || t.back() == '.')) t.pop_back();
  return (t.empty() ? "error" : t) + " (" + std::to_string(e) + ")";
}

static_assert(codigo_com::fichero_no_encontrado == ERROR_FILE_NOT_FOUND &&
              codigo_com::ruta_no_encontrada == ERROR_PATH_NOT_FOUND && codigo_com::acceso_denegado == ERROR_ACCESS_DENIED &&
              codigo_com::orden_erronea == ERROR_BAD_COMMAND && codigo_com::fallo_general == ERROR_GEN_FAILURE &&
              codigo_com::violacion_compartir == ERROR_SHARING_VIOLATION && codigo_com::plazo_agotado == WAIT_TIMEOUT &&
              codigo_com::operacion_abortada == ERROR_OPERATION_ABORTED &&
              codigo_com::dispositivo_no_conectado == ERROR_DEVICE_NOT_CONNECTED &&
              codigo_com::dispositivo_quitado == ERROR_DEVICE_REMOVED,
              "the decisions' numbers are the system's");

// The NT status that the thread's last failed call left (STATUS_DELETE_PENDING tells
// a device being removed from one held by another program); 0 where it cannot be read.
std::uint32_t estado_nt_ultimo() {
  using leer_estado = ULONG(WINAPI*)();
  static const auto leer = reinterpret_cast<leer_estado>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus")));
  return leer ? static_cast<std::uint32_t>(leer()) : 0;
}

// A failure as the system gave it: the error and the NT status, read together just
// after the failed call.
struct fallo_sistema {
  DWORD error;
  std::uint32_t estado_nt;
};

fallo_sistema fallo_actual() {
  DWORD e = GetLastError();
  return {e, estado_nt_ultimo()};
}

std::string razon(fallo_sistema f, bool abierto) {
  const char* r = razon_com(f.error, f.estado_nt, abierto);
  return r ? std::string(r) : texto_sistema(f.error);
}

// `COM7` and `com7` open `\\.\COM7`, which also reaches ports above COM9; a name that
// already starts with `\\` is taken as it is.
std::wstring ruta_dispositivo(const std::string& nombre) {
  std::wstring w(nombre.begin(), nombre.end());
  if (nombre.rfind("\\\\", 0) == 0) return w;
  return L"\\\\.\\" + w;
}

// The port's name as the system knows it: `com7`, `\\.\COM7` and `COM7` are one port.
std::wstring nombre_canonico(const std::string& nombre) {
  std::string n = nombre.rfind("\\\\.\\", 0) == 0 ? nombre.substr(4) : nombre;
  std::wstring w;
  for (char c : n) w += static_cast<wchar_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return w;
}

// A named object that exists while one of this system's programs holds the port, as
// the lock on a device does on Linux: the driver's own exclusive open covers other
// programs, and this covers drivers that let a port be opened twice.
HANDLE tomar_puerto(const std::string& nombre) {
  for (const wchar_t* espacio : {L"Global\\", L"Local\\"}) {
    std::wstring n = std::wstring(espacio) + L"intvelko-puerto-" + nombre_canonico(nombre);
    HANDLE m = CreateMutexW(nullptr, FALSE, n.c_str());
    if (m == nullptr) continue;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(m);
      SetLastError(ERROR_SHARING_VIOLATION);
      return nullptr;
    }
    return m;
  }
  SetLastError(ERROR_SUCCESS);
  return INVALID_HANDLE_VALUE;  // no object could be made: the driver alone decides
}

// A handle closed with its owner, unless handed on with soltar().
class handle_propio {
 public:
  explicit handle_propio(HANDLE h) : h_(h) {}
  ~handle_propio() {
    if (h_ != nullptr && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  handle_propio(const handle_propio&) = delete;
  handle_propio& operator=(const handle_propio&) = delete;
  HANDLE get() const { return h_; }
  HANDLE soltar() { return std::exchange(h_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE h_;
};

bool solo_ascii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80 && c != '\0'; });
}

// The port's settings and time-outs as they were, to give them back on close.
struct ajustes_com {
  DCB dcb{};
  COMMTIMEOUTS plazos{};
};

DCB configurar_dcb(DCB d, unsigned baudios) {
  d.DCBlength = sizeof d;
  d.BaudRate = baudios;
  d.ByteSize = 8;
  d.Parity = NOPARITY;
  d.StopBits = ONESTOPBIT;
  d.fBinary = TRUE;
  d.fParity = FALSE;
  d.fOutxCtsFlow = FALSE;
  d.fOutxDsrFlow = FALSE;
  d.fDtrControl = DTR_CONTROL_DISABLE;  // DTR holds the board in reset: low until asked
  d.fDsrSensitivity = FALSE;
  d.fTXContinueOnXoff = TRUE;
  d.fOutX = FALSE;
  d.fInX = FALSE;
  d.fErrorChar = FALSE;
  d.fNull = FALSE;  // zero bytes are data
  d.fRtsControl = RTS_CONTROL_DISABLE;
  // An error (a BREAK among them) ends the pending read at once; the receive thread
  // then reads the flags, which lets the port go on.
  d.fAbortOnError = TRUE;
  return d;
}

class linea_com final : public linea {
 public:
  linea_com(std::string nombre, HANDLE h, HANDLE propio, const ajustes_com& guardados, HANDLE parar,
            receptor_linea& r)
      : nombre_(std::move(nombre)), h_(h), propio_(propio), guardados_(guardados), parar_(parar), receptor_(r) {
    escritura_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    hilo_ = std::thread([this] { recibir(); });
  }

  ~linea_com() override { cerrar(); }

  void fijar_baudios(unsigned baudios) override {
    if (muda_) return;
    // What is queued goes out at the old rate first, for as long as it needs.
    vaciar_salida();
    DCB d{};
    d.DCBlength = sizeof d;
    bool ok = GetCommState(h_, &d);
    SetLastError(ERROR_SUCCESS);
    if (ok) {
      d.BaudRate = baudios;
      ok = SetCommState(h_, &d) && GetCommState(h_, &d) && d.BaudRate == baudios;
    }
    fallo_sistema f = fallo_actual();
    if (ok) {
      baudios_ = baudios;
    } else if (!aviso_baudios_.exchange(true)) {
      std::string motivo = d.BaudRate != baudios && f.error == ERROR_SUCCESS
                               ? "el puerto se queda en " + std::to_string(d.BaudRate)
                               : razon(f, true);
      consola_printf("%s no admite %u baudios: %s\n\r", nombre_.c_str(), baudios, motivo.c_str());
    }
  }

  int listo_enviar() override {
    if (muda_) return 1;
    COMSTAT st{};
    if (!estado(st)) return 1;
    return st.cbOutQue == 0 ? 1 : 0;
  }

  void enviar(std::uint8_t c) override {
    // An error flag of the receive side (fAbortOnError) ends a write before it starts;
    // once the flags are read the port goes on, and the byte is sent again, for as
    // long as its time lasts.
    auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(plazo_escritura_ms(1));
    while (!muda_) {
      fallo_sistema f = escribir(c);
      bool reanudado = f.error == ERROR_OPERATION_ABORTED && reanudar();
      switch (tras_escritura(f.error, reanudado, std::chrono::steady_clock::now() < limite)) {
        case paso_com::seguir: return;
        case paso_com::otra_vez: continue;
        case paso_com::perdido:
          perder(f.error == ERROR_OPERATION_ABORTED ? "el dispositivo no acepta más datos" : razon(f, true));
          return;
      }
    }
  }

  void dtr(bool alto) override {
    if (muda_) return;
    // A port without modem lines refuses this; nothing to do then.
    EscapeCommFunction(h_, alto ? SETDTR : CLRDTR);
  }

  void cerrar() override {
    std::lock_guard<std::mutex> l(cierre_);
    if (cerrada_) return;
    cerrada_ = true;
    devolver_puerto();
    CloseHandle(h_);
    if (propio_ != INVALID_HANDLE_VALUE) CloseHandle(propio_);
    CloseHandle(parar_);
    CloseHandle(escritura_.hEvent);
  }

  // From the console's control handler (Ctrl-C, the window closed), in a thread of its
  // own that the system starts while the foreground may be using the port, just before
  // the process ends: the port given back as cerrar() gives it, in silence. The
  // handles go with the process: the foreground may be in a call on one.
  void cerrar_urgente() noexcept override {
    std::lock_guard<std::mutex> l(cierre_);
    if (cerrada_) return;
    cerrada_ = true;
    aviso_perdida_ = true;  // a write or read that fails from here on is not a lost port
    muda_ = true;
    devolver_puerto();
  }

 private:
  // DTR low, the receive thread ended, what is queued dropped, and the settings back as
  // they were found, but for DTR and RTS, which stay low: giving back a raised DTR
  // would reset the board.
  void devolver_puerto() {
    EscapeCommFunction(h_, CLRDTR);
    SetEvent(parar_);
    if (hilo_.joinable()) hilo_.join();
    PurgeComm(h_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    DCB d = guardados_.dcb;
    d.fDtrControl = DTR_CONTROL_DISABLE;
    d.fRtsControl = RTS_CONTROL_DISABLE;
    SetCommState(h_, &d);
    SetCommTimeouts(h_, &guardados_.plazos);
  }

  // The port's state. Reading it clears the port's error flags, so that whichever
  // thread reads them, they are kept until the receive thread takes them
  // (tomar_errores): a BREAK seen by the foreground is not lost.
  bool estado(COMSTAT& st) {
    DWORD errores = 0;
    if (!ClearCommError(h_, &errores, &st)) return false;
    if (errores != 0) errores_vistos_ |= errores;
    return true;
  }

  // The error flags read since the last call, by either thread.
  DWORD tomar_errores() {
    COMSTAT st{};
    estado(st);
    return errores_vistos_.exchange(0);
  }

  // How long `n` more bytes may take to go out: their time at the line's rate, with
  // those already queued, and a margin.
  DWORD plazo_escritura_ms(DWORD n) {
    COMSTAT st{};
    if (estado(st)) n += st.cbOutQue;
    return static_cast<DWORD>(n * 10ull * 1000 / std::max(baudios_.load(), 300u)) + margen_escritura_ms;
  }

  // One byte through the driver, waiting for it within its time: ERROR_SUCCESS,
  // WAIT_TIMEOUT when the device stopped taking output, or the system's error.
  fallo_sistema escribir(std::uint8_t c) {
    ResetEvent(escritura_.hEvent);
    DWORD n = 0;
    if (!WriteFile(h_, &c, 1, nullptr, &escritura_)) {
      fallo_sistema f = fallo_actual();
      if (f.error != ERROR_IO_PENDING) return f;
      if (WaitForSingleObject(escritura_.hEvent, plazo_escritura_ms(1)) != WAIT_OBJECT_0) {
        CancelIoEx(h_, &escritura_);
        GetOverlappedResult(h_, &escritura_, &n, TRUE);
        return {WAIT_TIMEOUT, 0};
      }
    }
    if (!GetOverlappedResult(h_, &escritura_, &n, FALSE)) return fallo_actual();
    return {n == 1 ? DWORD{ERROR_SUCCESS} : DWORD{WAIT_TIMEOUT}, 0};
  }

  // Reads the error flags, which lets a port stopped by one go on; false when the
  // port no longer answers.
  bool reanudar() {
    COMSTAT st{};
    return estado(st);
  }

  // Waits, within its time, until the driver's output queue is empty, and then the
  // time of two more bytes for the one in the transmitter.
  void vaciar_salida() {
    auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(plazo_escritura_ms(0));
    for (;;) {
      COMSTAT st{};
      if (!estado(st) || st.cbOutQue == 0) break;
      if (std::chrono::steady_clock::now() >= limite) break;
      Sleep(1);
    }
    Sleep(static_cast<DWORD>(20ull * 1000 / std::max(baudios_.load(), 300u)) + 1);
  }

  // The receive path. Where the driver reports events (WaitCommEvent), each one is
  // followed by reads of whatever is waiting, handed on in order with the BREAK that
  // the event or the port's error flags report. A driver without events (wine on a
  // pseudo-terminal) gets reads that each wait for the next bytes.
  void recibir() {
    recepcion r;
    if (r.evento.hEvent == nullptr || r.lectura.hEvent == nullptr) {
      perder(razon(fallo_actual(), true));
      return;
    }
    r.con_eventos = SetCommMask(h_, EV_RXCHAR | EV_BREAK | EV_ERR) != 0;
    for (;;) {
      bool hubo_break = false;
      if (r.con_eventos && !esperar_evento(r, hubo_break)) return;
      if (!leer_lo_que_hay(r, hubo_break)) return;
    }
  }

  // The receive thread's own: its two requests and what it has learnt of the driver.
  struct recepcion {
    OVERLAPPED evento{};
    OVERLAPPED lectura{};
    bool con_eventos = false;
    int fallos_evento = 0;  // waits ended with no flag set, one after another
    int abortos = 0;        // reads ended so, one after another
    recepcion() {
      evento.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      lectura.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~recepcion() {
      if (evento.hEvent) CloseHandle(evento.hEvent);
      if (lectura.hEvent) CloseHandle(lectura.hEvent);
    }
    recepcion(const recepcion&) = delete;
    recepcion& operator=(const recepcion&) = delete;
  };

  // Waits for the port's next event; false when the line is closing. An error flag (a
  // BREAK among them) ends the wait, and reading the flags lets the port go on. A
  // wait that keeps failing with no flag set: this driver reports no events, and
  // reads wait instead.
  bool esperar_evento(recepcion& r, bool& hubo_break) {
    DWORD mascara = 0;
    DWORD e = esperar(WaitCommEvent(h_, &mascara, &r.evento), r.evento).error;
    if (e == ERROR_CANCELLED) return false;
    if (e == ERROR_SUCCESS) {
      r.fallos_evento = 0;
      hubo_break = (mascara & EV_BREAK) != 0;
      return true;
    }
    DWORD errores = tomar_errores();
    if (errores != 0) {
      r.fallos_evento = 0;
      hubo_break = (errores & CE_BREAK) != 0;
    } else if (++r.fallos_evento >= abortos_sin_motivo) {
      r.con_eventos = false;
    }
    return true;
  }

  // Reads until the driver has nothing more waiting (after an event each read returns
  // at once with what is there), handing each read on; false when the line is closing
  // or the port is lost.
  bool leer_lo_que_hay(recepcion& r, bool hubo_break) {
    for (;;) {
      DWORD n = 0;
      fallo_sistema f = esperar(ReadFile(h_, datos_, sizeof datos_, nullptr, &r.lectura), r.lectura, &n);
      if (f.error == ERROR_CANCELLED) return false;
      COMSTAT st{};
      if (!estado(st)) st = COMSTAT{};
      DWORD errores = errores_vistos_.exchange(0);
      if (dispositivo_perdido(f, errores, r.abortos)) return false;
      entregar_lectura_com(datos_, n, hubo_break || (errores & CE_BREAK) != 0, receptor_);
      hubo_break = false;
      if (r.con_eventos ? n < sizeof datos_ && st.cbInQue == 0 : n > 0) return true;
      // A driver without events whose read did not wait: not a busy loop.
      if (!r.con_eventos && n == 0) Sleep(plazo_sin_eventos_ms);
    }
  }

  // Whether the read that ended with `f` and left the flags `errores` says the device
  // has gone (reported, and the line silent from then on).
  bool dispositivo_perdido(fallo_sistema f, DWORD errores, int& abortos) {
    if (tras_lectura(f.error, errores, abortos) != paso_com::perdido) return false;
    perder(f.error == ERROR_OPERATION_ABORTED ? "el dispositivo ha desaparecido" : razon(f, true));
    return true;
  }

  // The end of an overlapped request that `iniciada` started: ERROR_SUCCESS, the
  // system's error, or ERROR_CANCELLED when the line is closing (the request is
  // then cancelled and done with).
  fallo_sistema esperar(BOOL iniciada, OVERLAPPED& o, DWORD* n = nullptr) {
    DWORD hechos = 0;
    if (!iniciada) {
      fallo_sistema f = fallo_actual();
      if (f.error != ERROR_IO_PENDING) return f;
      HANDLE esperar[2] = {parar_, o.hEvent};
      if (WaitForMultipleObjects(2, esperar, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
        CancelIoEx(h_, &o);
        GetOverlappedResult(h_, &o, &hechos, TRUE);
        return {ERROR_CANCELLED, 0};
      }
    }
    BOOL ok = GetOverlappedResult(h_, &o, &hechos, FALSE);
    fallo_sistema f = ok ? fallo_sistema{ERROR_SUCCESS, 0} : fallo_actual();
    if (n) *n = hechos;
    if (WaitForSingleObject(parar_, 0) == WAIT_OBJECT_0) return {ERROR_CANCELLED, 0};
    return f;
  }

  // A port that fails while open is reported once; from then on the line is silent.
  void perder(const std::string& motivo) {
    muda_ = true;
    if (!aviso_perdida_.exchange(true))
      consola_printf("Se ha perdido el puerto %s: %s\n\r", nombre_.c_str(), motivo.c_str());
  }

  std::string nombre_;
  HANDLE h_;
  HANDLE propio_;  // the named object that says this program holds the port
  ajustes_com guardados_;
  HANDLE parar_;  // set when the line closes: the receive thread ends
  receptor_linea& receptor_;
  OVERLAPPED escritura_{};  // foreground only
  std::uint8_t datos_[256];  // the receive thread's
  std::atomic<unsigned> baudios_{baudios_iniciales};
  std::atomic<DWORD> errores_vistos_{0};  // the port's error flags, not yet taken
  std::atomic<bool> muda_{false};
  std::atomic<bool> aviso_perdida_{false};
  std::atomic<bool> aviso_baudios_{false};
  std::mutex cierre_;
  bool cerrada_ = false;
  std::thread hilo_;
};

}  // namespace

std::string puerto_pc(int n) { return "COM" + std::to_string(n); }

std::unique_ptr<linea> abrir_linea_serie(const std::string& nombre, receptor_linea& receptor, std::string& error) {
  auto fallar = [&](const std::string& que, fallo_sistema f) -> std::unique_ptr<linea> {
    error = que + nombre + ": " + razon(f, false);
    return nullptr;
  };
  if (!solo_ascii(nombre)) return fallar("No se puede abrir ", {ERROR_FILE_NOT_FOUND, 0});
  handle_propio propio(tomar_puerto(nombre));
  if (propio.get() == nullptr) return fallar("No se puede abrir ", {ERROR_SHARING_VIOLATION, 0});
  // Share mode 0: no other program may hold the port while this one does.
  handle_propio h(CreateFileW(ruta_dispositivo(nombre).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OVERLAPPED, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) return fallar("No se puede abrir ", fallo_actual());
  if (GetFileType(h.get()) != FILE_TYPE_CHAR) {
    error = "No se puede abrir " + nombre + ": no es un puerto serie";
    return nullptr;
  }
  ajustes_com guardados;
  guardados.dcb.DCBlength = sizeof guardados.dcb;
  if (!GetCommState(h.get(), &guardados.dcb) || !GetCommTimeouts(h.get(), &guardados.plazos)) {
    // A device that is not a serial port refuses the comm calls.
    error = "No se puede abrir " + nombre + ": no es un puerto serie";
    return nullptr;
  }
  SetupComm(h.get(), 4096, 4096);
  PurgeComm(h.get(), PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  DCB d = configurar_dcb(guardados.dcb, baudios_iniciales);
  if (!SetCommState(h.get(), &d)) return fallar("No se puede configurar ", fallo_actual());
  DCB leido{};
  leido.DCBlength = sizeof leido;
  if (!GetCommState(h.get(), &leido) || leido.BaudRate != baudios_iniciales || leido.ByteSize != 8 ||
      leido.Parity != NOPARITY || leido.StopBits != ONESTOPBIT)
    return fallar("No se puede configurar ", {ERROR_INVALID_PARAMETER, 0});
  // A read returns at once with whatever is waiting; the receive thread waits for the
  // port's events instead. Writes are bounded by the line and by enviar's own wait.
  COMMTIMEOUTS plazos{};
  plazos.ReadIntervalTimeout = MAXDWORD;
  plazos.WriteTotalTimeoutMultiplier = 10;
  plazos.WriteTotalTimeoutConstant = margen_escritura_ms;
  if (!SetCommTimeouts(h.get(), &plazos)) return fallar("No se puede configurar ", fallo_actual());
  EscapeCommFunction(h.get(), CLRDTR);
  DWORD errores = 0;
  ClearCommError(h.get(), &errores, nullptr);
  handle_propio parar(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (parar.get() == nullptr) return fallar("No se puede abrir ", fallo_actual());
  HANDLE p = parar.soltar();
  HANDLE m = propio.soltar();
  return std::make_unique<linea_com>(nombre, h.soltar(), m, guardados, p, receptor);
}
