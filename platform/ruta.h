// File names as the programs hold them, UTF-8, made into the system's own: on Windows
// a path reaches the file system as UTF-16, converted from UTF-8 as UTF-8 (never
// through the ANSI code page, which would read "Información" as other letters).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// The path named by the UTF-8 text `utf8`.
std::filesystem::path ruta_utf8(std::string_view utf8);

// The UTF-8 text of path `p`.
std::string texto_ruta(const std::filesystem::path& p);

// std::fopen of the file named in UTF-8.
std::FILE* abrir_fichero(const std::string& utf8, const char* modo);
