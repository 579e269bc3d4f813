#include "s19/s19util.h"

#include <cstdint>
#include <cstring>

#include "s19/ascbin.h"

namespace {

constexpr std::uint16_t base_eeprom = 0xB600;

// Calls `poner(a, byte)` for every data byte, with its 16-bit address.
template <typename F>
void recorrer(S19 f, F poner) {
  std::uint16_t n = getnregs19(f);
  for (std::uint16_t r = 1; r <= n; ++r) {
    std::uint16_t dir;
    byte cod[37];
    byte tam;
    if (!leerdir_s19(f, r, &dir) || !leercod_s19(f, r, cod, &tam)) return;
    for (int i = 0; i < tam; ++i) poner(static_cast<std::uint16_t>(dir + i), cod[i]);
  }
}

// The window [desde, hasta) decides by the first record's address; a record past
// `hasta` overflows. Record ends are taken without wrapping at 0x10000 here, so a
// record that runs over the top of the address space counts as overflowing.
int check_ventana(S19 fs19, unsigned desde, unsigned hasta, int* ov) {
  std::uint16_t n = getnregs19(fs19);
  if (n == 0) {
    *ov = 0;
    return 1;
  }
  std::uint16_t dir;
  leerdir_s19(fs19, 1, &dir);
  if (dir < desde || dir >= hasta) return 0;
  for (std::uint16_t r = 1; r <= n; ++r) {
    byte cod[37];
    byte tam;
    leerdir_s19(fs19, r, &dir);
    leercod_s19(fs19, r, cod, &tam);
    if (static_cast<unsigned>(dir) + tam > hasta) {
      *ov = 1;
      return 1;
    }
  }
  *ov = 0;
  return 1;
}

}  // namespace

void s19toramint(S19 f, byte* ramint, byte* ramintoc) {
  std::memset(ramint, 0, tam_ramint * sizeof(byte));
  std::memset(ramintoc, 0, tam_ramint * sizeof(byte));
  recorrer(f, [&](std::uint16_t a, byte b) {
    if (a < tam_ramint) {
      ramint[a] = b;
      ramintoc[a] = 1;
    }
  });
}

void s19toeeprom(S19 f, byte* eeprom, byte* eepromoc) {
  std::memset(eepromoc, 0, tam_eeprom * sizeof(byte));
  recorrer(f, [&](std::uint16_t a, byte b) {
    if (a >= base_eeprom && a < base_eeprom + tam_eeprom) {
      eeprom[a - base_eeprom] = b;
      eepromoc[a - base_eeprom] = 1;
    }
  });
}

int check_ramint(S19 fs19, int* ov) { return check_ventana(fs19, 0, tam_ramint, ov); }

int check_eeprom(S19 fs19, int* ov) {
  return check_ventana(fs19, base_eeprom, base_eeprom + tam_eeprom, ov);
}

int situacion_progs19(S19 fs19, int* ov) {
  if (check_ramint(fs19, ov)) return s_ramint;
  if (check_eeprom(fs19, ov)) return s_eeprom;
  return s_otra;
}

void raminttoc(const byte* ramint, char* cadc) {
  static const char cabecera[] = "unsigned short int programint[256]={\n";
  char* p = cadc;
  std::memcpy(p, cabecera, sizeof cabecera - 1);
  p += sizeof cabecera - 1;
  for (int i = 0; i < tam_ramint; ++i) {
    *p++ = '0';
    *p++ = 'x';
    bytetochar2(static_cast<std::int16_t>(ramint[i] & 0xFF), p);
    p += 2;
    *p++ = ',';
    if ((i + 1) % 15 == 0) *p++ = '\n';
  }
  *p++ = '}';
  *p++ = ';';
  *p = '\0';
}
