#include "s19/ascbin.h"

int char1tobyte(char car, byte* dec) {
  if (car >= '0' && car <= '9') {
    *dec = static_cast<byte>(car - '0');
    return 1;
  }
  if (car >= 'A' && car <= 'F') {
    *dec = static_cast<byte>(car - 'A' + 10);
    return 1;
  }
  return 0;
}

int char2tobyte(const char* cad, byte* dec) {
  byte alto, bajo;
  if (!char1tobyte(cad[0], &alto)) return 0;
  if (!char1tobyte(cad[1], &bajo)) return 0;
  *dec = static_cast<byte>(alto * 16 + bajo);
  return 1;
}

int char4toint(const char* cad, std::uint16_t* dec) {
  byte alto, bajo;
  if (!char2tobyte(cad, &alto)) return 0;
  if (!char2tobyte(cad + 2, &bajo)) return 0;
  *dec = static_cast<std::uint16_t>(alto * 256 + bajo);
  return 1;
}

int bytetochar1(byte valor, char* car) {
  if (valor > 15) return 0;
  *car = static_cast<char>(valor < 10 ? '0' + valor : 'A' + (valor - 10));
  return 1;
}

int bytetochar2(std::int16_t num, char* cad) {
  // The high digit is converted first; a value outside 0-255, negative ones
  // included, fails there before anything is written.
  if (num < 0 || num > 255) return 0;
  bytetochar1(static_cast<byte>(num >> 4), &cad[0]);
  bytetochar1(static_cast<byte>(num & 0x0F), &cad[1]);
  cad[2] = '\0';
  return 1;
}

int inttochar4(std::int32_t num, char* cad) {
  // Checked as a whole: dividing a large or negative value by 256 could otherwise
  // pass one half and leave the other half written.
  if (num < 0 || num > 0xFFFF) return 0;
  bytetochar2(static_cast<std::int16_t>(num / 256), cad);
  bytetochar2(static_cast<std::int16_t>(num % 256), cad + 2);
  cad[4] = '\0';
  return 1;
}
