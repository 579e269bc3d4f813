// ASCBIN: conversion between upper-case hexadecimal text and numbers, one, two or
// four digits at a time. Pure operations: 1 on success, 0 on failure, and on
// failure the output is left exactly as it was.
#pragma once

#include <cstdint>

#include "platform/tipos.h"

// "0"-"9" and "A"-"F" only; lower case and every other character are not digits.
int char1tobyte(char car, byte* dec);
// Reads exactly the first 2 (4) characters of `cad`; no terminator is needed.
int char2tobyte(const char* cad, byte* dec);
int char4toint(const char* cad, std::uint16_t* dec);

// Writes one digit, without terminator, for 0 to 15.
int bytetochar1(byte valor, char* car);
// Two digits and a NUL (room for 3) for 0 to 255.
int bytetochar2(std::int16_t num, char* cad);
// Four digits and a NUL (room for 5) for 0 to 65535.
int inttochar4(std::int32_t num, char* cad);
