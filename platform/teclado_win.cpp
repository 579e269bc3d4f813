// The Windows keyboard: the console's input through the console API, keys one at a
// time without echo, and a line read with the console's own editing. Without a console
// (standard input a pipe or a file) no key is ever waiting and a line is read from
// the input as it comes. QuickEdit is off while the keyboard is taken. Ctrl-C,
// Ctrl-Break and closing the window give the console back, as does every exit.
#include "platform/teclado.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/consola.h"
#include "platform/consola_win.h"
#include "platform/modo_entrada.h"
#include "platform/reloj.h"

namespace {

HANDLE entrada = INVALID_HANDLE_VALUE;
bool hay_consola = false;
bool guardado = false;
bool en_linea = false;  // line input with echo for the line being read
DWORD modo_original = 0;
void (*limpieza)() = nullptr;

// The UTF-8 bytes of a key not yet handed out, and how many times it repeats.
std::string pendientes;

static_assert(bit_entrada_consola::procesada == ENABLE_PROCESSED_INPUT &&
              bit_entrada_consola::linea == ENABLE_LINE_INPUT && bit_entrada_consola::eco == ENABLE_ECHO_INPUT &&
              bit_entrada_consola::edicion_rapida == ENABLE_QUICK_EDIT_MODE &&
              bit_entrada_consola::extendidas == ENABLE_EXTENDED_FLAGS,
              "the modes' bits are the console's");

void poner_modo_teclas() {
  SetConsoleMode(entrada, modo_teclas(modo_original));
  en_linea = false;
}

void devolver_consola() noexcept {
  if (guardado) SetConsoleMode(entrada, modo_original);
  consola_devolver_urgente();
}

// Runs in a thread of its own that the system starts. Returning FALSE lets the next
// handler, the system's, end the process as it would have.
BOOL WINAPI al_recibir_control(DWORD tipo) {
  switch (tipo) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      devolver_consola();
      if (limpieza) limpieza();
      return FALSE;
    default: return FALSE;
  }
}

void al_salir() {
  teclado_devolver();
  consola_devolver();
  if (limpieza) limpieza();
}

void anadir_utf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 text to UTF-8; a lone surrogate becomes '?'.
std::string a_utf8(const wchar_t* w, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = w[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = '?';
    }
    anadir_utf8(s, c);
  }
  return s;
}

// A key press that gives a character; shift, arrows and key releases give none.
bool es_tecla(const INPUT_RECORD& r) {
  return r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown && r.Event.KeyEvent.uChar.UnicodeChar != 0;
}

// The character of a key, as a terminal gives it: Enter is a line feed.
std::string texto_tecla(const KEY_EVENT_RECORD& k) {
  wchar_t w = k.uChar.UnicodeChar;
  if (w == L'\r') w = L'\n';
  std::string una = a_utf8(&w, 1);
  std::string s;
  for (WORD i = 0; i < (k.wRepeatCount ? k.wRepeatCount : 1); ++i) s += una;
  return s;
}

}  // namespace

void teclado_iniciar(void (*al_terminar)()) {
  limpieza = al_terminar;
  entrada = GetStdHandle(STD_INPUT_HANDLE);
  hay_consola = entrada != INVALID_HANDLE_VALUE && entrada != nullptr && GetConsoleMode(entrada, &modo_original);
  guardado = hay_consola;
  pendientes.clear();
  static bool instalado = false;
  if (!instalado) {
    instalado = true;
    std::atexit(al_salir);
    SetConsoleCtrlHandler(al_recibir_control, TRUE);
  }
  if (guardado) poner_modo_teclas();
}

void teclado_devolver() {
  if (guardado) SetConsoleMode(entrada, modo_original);
  guardado = false;
  hay_consola = false;
  en_linea = false;
  pendientes.clear();
}

void teclado_preparar_linea() {
  if (!guardado || en_linea) return;
  FlushConsoleInputBuffer(entrada);
  pendientes.clear();
  SetConsoleMode(entrada, modo_linea(modo_original));
  en_linea = true;
}

int tecla_esperando() {
  if (!hay_consola) return 0;
  if (!pendientes.empty()) return 1;
  for (;;) {
    INPUT_RECORD r;
    DWORD n = 0;
    if (!PeekConsoleInputW(entrada, &r, 1, &n) || n == 0) return 0;
    if (es_tecla(r)) return 1;
    // Not a key: taken off the queue, so that the next one can be looked at.
    ReadConsoleInputW(entrada, &r, 1, &n);
  }
}

namespace {

// Set by teclado_despertar; a wait for a key watches it beside the console.
HANDLE despertador() {
  static HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return e;
}

}  // namespace

void teclado_despertar() {
  if (despertador()) SetEvent(despertador());
}

// The console's own line editing cannot be ended from another thread.
bool teclado_linea_despertable() { return false; }

int leer_tecla() {
  if (!hay_consola) return sin_tecla;
  if (pendientes.empty()) {
    reloj_lectura_persona quien;
    while (pendientes.empty()) {
      INPUT_RECORD r;
      DWORD n = 0;
      HANDLE h[2] = {entrada, despertador()};
      if (h[1] && WaitForMultipleObjects(2, h, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) return tecla_despierta;
      if (!ReadConsoleInputW(entrada, &r, 1, &n) || n == 0) {
        hay_consola = false;  // the console's input ended: no key will come again
        return sin_tecla;
      }
      if (es_tecla(r)) pendientes = texto_tecla(r.Event.KeyEvent);
    }
  }
  unsigned char c = static_cast<unsigned char>(pendientes.front());
  pendientes.erase(0, 1);
  reloj_tecla(c);
  return c;
}

bool teclado_abierto() { return hay_consola; }

std::size_t leer_linea(char* buf, std::size_t tam, bool* despertada) {
  if (despertada) *despertada = false;
  reloj_lectura_persona quien(hay_consola);
  std::string linea;
  if (guardado) {
    teclado_preparar_linea();
    // The console edits the line and hands it over whole, with its "\r\n".
    std::wstring w;
    for (;;) {
      wchar_t trozo[256];
      DWORD n = 0;
      if (!ReadConsoleW(entrada, trozo, 256, &n, nullptr) || n == 0) break;
      w.append(trozo, n);
      if (w.find(L'\n') != std::wstring::npos) break;
    }
    std::size_t fin = w.find(L'\n');
    if (fin != std::wstring::npos) w.resize(fin);
    if (!w.empty() && w.back() == L'\r') w.pop_back();
    // Control-Z at the start of a line is the console's end of input.
    if (!w.empty() && w.front() == L'\x1a') w.clear();
    linea = a_utf8(w.data(), w.size());
    poner_modo_teclas();
  } else {
    // One byte at a time, so that nothing after the line is taken from the input.
    HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    for (;;) {
      char c;
      DWORD n = 0;
      if (!ReadFile(h, &c, 1, &n, nullptr) || n != 1 || c == '\n') break;
      linea += c;
    }
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();
  }
  std::size_t largo = tam > 0 ? std::min(linea.size(), tam - 1) : 0;
  linea.copy(buf, largo);
  if (tam > 0) buf[largo] = '\0';
  return largo;
}
