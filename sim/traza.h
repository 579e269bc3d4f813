// The board's trace: one JSON object a line for each register write, DTR change,
// reset, BREAK sent, bootstrap start byte, EEPROM change, power change and change of
// the input pins' level, and with a world the robot's and the boxes' poses, written and flushed as it happens so that a reader sees it
// at once.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "sim/tiempo.h"

struct cierre_fichero {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct traza {
  std::unique_ptr<std::FILE, cierre_fichero> f;
};

// Creates (or empties) the file at `ruta`; on failure says why in `error`.
bool traza_abrir(traza& tr, const std::string& ruta, std::string& error);

// Each call writes one line; a trace without a file, or a null one, writes nothing.
void traza_evento(traza* tr, instante t, const char* ev);
void traza_valor(traza* tr, instante t, const char* ev, unsigned val);
void traza_direccion(traza* tr, instante t, const char* ev, unsigned addr, unsigned val);
// A number with its decimals, or a word, as "val".
void traza_numero(traza* tr, instante t, const char* ev, double val);
void traza_palabra(traza* tr, instante t, const char* ev, const char* val);
// An event about the n-th of something (a goal), numbered from 1.
void traza_numerado(traza* tr, instante t, const char* ev, int n);
// A pose in cm and degrees; `n` numbers a box from 1, 0 for none.
void traza_pose(traza* tr, instante t, const char* ev, int n, double x, double y, double rumbo);
