// The Windows console: texts go out byte for byte ("\n\r" stays "\n\r": standard output
// is in binary mode from the start, platform/modo_binario_win.cpp), each one whole, to
// a console as UTF-16; the PC colours either as virtual terminal sequences, where the
// console takes them, or through the console's own text attributes, whose numbers are
// the PC's. Pipes and files get no colour.
#include "platform/consola.h"
#include "platform/consola_copia.h"
#include "platform/consola_escritura.h"
#include "platform/consola_win.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>


namespace {

enum modo_color { m_sin_decidir, m_sin_color, m_secuencias, m_atributos };

std::atomic<int> modo{m_sin_decidir};
HANDLE salida = INVALID_HANDLE_VALUE;
DWORD modo_original = 0;           // of the console's output, when it is one
bool hay_consola = false;
WORD atributos_originales = 0x07;  // the console's colour as it was found
std::atomic<bool> coloreado{false};  // a colour other than the normal one is set
std::atomic<int> color_vigente{7};
UINT pagina_original = 0;

// ANSI foreground codes for the 16 PC colours; 7, the normal colour, resets instead.
constexpr int ansi[16] = {30, 34, 32, 36, 31, 35, 33, 0, 90, 94, 92, 96, 91, 95, 93, 97};

// Before anything is written: the console in UTF-8, for what a program writes through
// the C library itself; given back when the program ends, whichever program it is.
struct arranque_consola {
  arranque_consola() {
    salida = GetStdHandle(STD_OUTPUT_HANDLE);
    hay_consola = salida != INVALID_HANDLE_VALUE && GetConsoleMode(salida, &modo_original);
    pagina_original = GetConsoleOutputCP();
    if (hay_consola) SetConsoleOutputCP(CP_UTF8);
  }
  ~arranque_consola() { consola_devolver_urgente(); }
};
const arranque_consola arranque;

bool variable_puesta(const char* nombre) {
  const char* v = std::getenv(nombre);
  return v != nullptr && v[0] != '\0';
}

// Wine's console takes ENABLE_VIRTUAL_TERMINAL_PROCESSING but writes the sequences out
// as text; there the console's own attributes colour the text.
bool consola_de_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int elegir_modo_color() {
  if (!hay_consola || variable_puesta("NO_COLOR")) return m_sin_color;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return m_sin_color;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(salida, &info)) atributos_originales = info.wAttributes;
  if (!consola_de_wine() &&
      SetConsoleMode(salida, modo_original | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
    return m_secuencias;
  return m_atributos;
}

int modo_actual() {
  int m = modo.load();
  if (m == m_sin_decidir) {
    m = elegir_modo_color();
    modo = m;
  }
  return m;
}

// Whether the last text written ended mid-line; read and set under the stream's lock
// (an atomic all the same: the thread sanitizer does not see that lock).
std::atomic<bool> en_medio{false};

// The stream's own lock makes each text one piece beside another thread's aviso.
struct cerrojo_salida {
  cerrojo_salida() { _lock_file(stdout); }
  ~cerrojo_salida() { _unlock_file(stdout); }
  cerrojo_salida(const cerrojo_salida&) = delete;
  cerrojo_salida& operator=(const cerrojo_salida&) = delete;
};

bool es_consola(HANDLE h) {
  DWORD m;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &m);
}

// The text as UTF-16, in one call: the console shows each character whole, whatever its
// output code page.
void escribir_en_consola(HANDLE h, const char* texto, std::size_t n) {
  if (n == 0) return;
  int largo = MultiByteToWideChar(CP_UTF8, 0, texto, static_cast<int>(n), nullptr, 0);
  if (largo <= 0) return;
  std::wstring w(static_cast<std::size_t>(largo), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texto, static_cast<int>(n), w.data(), largo);
  const wchar_t* p = w.data();
  DWORD quedan = static_cast<DWORD>(w.size());
  while (quedan > 0) {
    DWORD hechos = 0;
    if (!WriteConsoleW(h, p, quedan, &hechos, nullptr) || hechos == 0) return;
    p += hechos;
    quedan -= hechos;
  }
}

}  // namespace

void consola_reiniciar() {
  if (modo.load() == m_secuencias) SetConsoleMode(salida, modo_original);
  modo = m_sin_decidir;
}

void color(int pc) {
  consola_copia_color(pc);
  int m = modo_actual();
  if (m == m_sin_color || pc < 0 || pc > 15) return;
  if (m == m_secuencias) {
    if (pc == 7)
      std::fputs("\033[0m", stdout);
    else
      std::fprintf(stdout, "\033[%dm", ansi[pc]);
  } else {
    // What is already written goes out in the colour it was written in.
    std::fflush(stdout);
    SetConsoleTextAttribute(salida, pc == 7 ? atributos_originales
                                            : static_cast<WORD>((atributos_originales & 0xF0) | pc));
  }
  coloreado = pc != 7;
  color_vigente = pc;
}

namespace {

// A console gets the text through the console API; a pipe or a file gets its bytes
// through the stream, as they are. After what the stream holds (a colour sequence).
void escribir_entero(flujo_consola f, const char* texto, std::size_t n) {
  std::fflush(stdout);
  const bool error = f == flujo_consola::error;
  if (error ? es_consola(GetStdHandle(STD_ERROR_HANDLE)) : hay_consola) {
    escribir_en_consola(error ? GetStdHandle(STD_ERROR_HANDLE) : salida, texto, n);
    return;
  }
  std::FILE* s = error ? stderr : stdout;
  std::fwrite(texto, 1, n, s);
  std::fflush(s);
}

}  // namespace

void consola_escribir(flujo_consola f, const char* texto, std::size_t n) {
  if (n == 0) return;
  if (f == flujo_consola::error) {
    escribir_entero(f, texto, n);
    return;
  }
  cerrojo_salida cerrojo;
  escribir_entero(f, texto, n);
  en_medio = texto[n - 1] != '\n' && texto[n - 1] != '\r';
}

void consola_aviso(int pc, const char* texto) {
  cerrojo_salida cerrojo;
  if (en_medio) escribir_entero(flujo_consola::salida, "\n\r", 2);
  int vigente = color_vigente.load();
  color(pc);
  escribir_entero(flujo_consola::salida, texto, std::strlen(texto));
  color(vigente);
  escribir_entero(flujo_consola::salida, "\n\r", 2);
  en_medio = false;
}

// The console's own colour, written straight to it (nothing the stream holds).
void consola_color_normal_urgente() noexcept {
  int m = modo.load();
  if (!coloreado.load()) return;
  if (m == m_secuencias) {
    static const char reponer[] = "\033[0m";
    DWORD n;
    WriteFile(salida, reponer, sizeof reponer - 1, &n, nullptr);
  } else if (m == m_atributos) {
    SetConsoleTextAttribute(salida, atributos_originales);
  }
}

void consola_color_vigente_urgente() noexcept {
  int m = modo.load();
  int pc = color_vigente.load();
  if (pc == 7) return;
  if (m == m_secuencias) {
    char s[8] = {'\033', '[', static_cast<char>('0' + ansi[pc] / 10), static_cast<char>('0' + ansi[pc] % 10), 'm'};
    DWORD n;
    WriteFile(salida, s, 5, &n, nullptr);
  } else if (m == m_atributos) {
    SetConsoleTextAttribute(salida, static_cast<WORD>((atributos_originales & 0xF0) | pc));
  }
}

void consola_devolver_urgente() noexcept {
  consola_color_normal_urgente();
  coloreado = false;
  if (hay_consola) {
    SetConsoleMode(salida, modo_original);
    if (pagina_original != 0) SetConsoleOutputCP(pagina_original);
  }
}

// What is pending goes out; the console's own colour, output mode and code page come
// back.
void consola_devolver() {
  std::fflush(stdout);
  consola_devolver_urgente();
}
