// The Windows console: texts go out byte for byte ("\n\r" stays "\n\r": standard output
// is in binary mode from the start, platform/modo_binario_win.cpp), UTF-8 for the
// console, and the PC colours either as virtual terminal sequences, where the console
// takes them, or through the console's own text attributes, whose numbers are the PC's.
// Pipes and files get no colour.
#include "platform/consola.h"
#include "platform/consola_win.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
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

// Before anything is written: the console in UTF-8.
struct arranque_consola {
  arranque_consola() {
    salida = GetStdHandle(STD_OUTPUT_HANDLE);
    hay_consola = salida != INVALID_HANDLE_VALUE && GetConsoleMode(salida, &modo_original);
    pagina_original = GetConsoleOutputCP();
    if (hay_consola) SetConsoleOutputCP(CP_UTF8);
  }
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

int decidir() {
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
    m = decidir();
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

void escribir(const char* formato, va_list args) {
  // Formatted first, so that its last character is known; then written in one piece.
  char corto[512];
  va_list copia;
  va_copy(copia, args);
  int n = std::vsnprintf(corto, sizeof corto, formato, copia);
  va_end(copia);
  if (n <= 0) return;
  std::string largo;
  const char* texto = corto;
  if (static_cast<std::size_t>(n) >= sizeof corto) {
    largo.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(largo.data(), largo.size(), formato, args);
    texto = largo.c_str();
  }
  cerrojo_salida cerrojo;
  std::fwrite(texto, 1, static_cast<std::size_t>(n), stdout);
  en_medio = texto[n - 1] != '\n' && texto[n - 1] != '\r';
  std::fflush(stdout);
}

}  // namespace

void consola_reiniciar() {
  if (modo.load() == m_secuencias) SetConsoleMode(salida, modo_original);
  modo = m_sin_decidir;
}

void color(int pc) {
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

void consola_aviso(int pc, const char* texto) {
  cerrojo_salida cerrojo;
  if (en_medio) std::fputs("\n\r", stdout);
  int vigente = color_vigente.load();
  color(pc);
  std::fputs(texto, stdout);
  color(vigente);
  std::fputs("\n\r", stdout);
  en_medio = false;
  std::fflush(stdout);
}

void consola_printf(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  escribir(formato, args);
  va_end(args);
}

void salida_printf(const char* formato, ...) {
  va_list args;
  va_start(args, formato);
  escribir(formato, args);
  va_end(args);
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
