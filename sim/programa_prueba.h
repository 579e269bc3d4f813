// Helpers for the simulated board's tests: a program assembled with m68hc11-as as
// a 256-byte internal-RAM image, and placeholders filled in a source text.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "apoyo/temporal.h"
#include "s19/s19_prueba.h"

namespace prueba_placa {

using imagen_ram = std::array<std::uint16_t, 256>;

// Assembles `fuente` for $0000; the flat binary becomes a RAM image.
inline ::testing::AssertionResult ensamblar(const std::string& fuente, imagen_ram& img) {
  carpeta_temporal dir;
  if (!prueba_s19::ensamblar(dir, fuente, 0x0000))
    return ::testing::AssertionFailure() << "needs m68hc11-as, m68hc11-ld and m68hc11-objcopy (binutils-m68hc1x)";
  const std::string bin = prueba_s19::leer_todo(dir.de("prog.bin"));
  if (bin.size() > img.size()) return ::testing::AssertionFailure() << "program too long: " << bin.size();
  img.fill(0);
  for (std::size_t i = 0; i < bin.size(); ++i) img[i] = static_cast<std::uint8_t>(bin[i]);
  return ::testing::AssertionSuccess();
}

// `s` with every `que` replaced by `por`.
inline std::string reemplazar(std::string s, const std::string& que, const std::string& por) {
  for (std::size_t i = s.find(que); i != std::string::npos; i = s.find(que, i + por.size())) s.replace(i, que.size(), por);
  return s;
}

}  // namespace prueba_placa
