// The files the page may read and write: programs (.vlk) and worlds (.mundo) of
// intvelko's working folder, and the course's lessons. A name is plain letters,
// digits, `_` and `-` with its extension, never one that Windows keeps for a device;
// nothing is read or written through a symbolic link; a write goes to a temporary
// file in the same folder and is renamed over the old one, so a crash leaves either
// file whole; a file changed since the page read it is replaced only when asked to.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

enum class tipo_fichero { vlk, mundo, md };

inline constexpr std::size_t largo_maximo_programa = 64 * 1024;
inline constexpr std::size_t largo_maximo_mundo = 1024 * 1024;
inline constexpr std::size_t largo_maximo_leccion = 256 * 1024;

// Whether `nombre` is a name the page may use, and of which kind. `md` only where
// lessons are allowed (the course).
bool nombre_fichero_valido(const std::string& nombre, bool con_lecciones, tipo_fichero& tipo);
// CON, PRN, AUX, NUL, COM1-9, LPT1-9, in any case, with or without an extension.
bool nombre_reservado_windows(const std::string& base);
std::size_t largo_maximo(tipo_fichero t);

// An opaque word that changes whenever the file's contents do.
std::string version_de(const std::string& contenido);

struct fichero_listado {
  std::string nombre;
  tipo_fichero tipo;
};
// The regular files of `carpeta` with a valid name (no links), sorted by name.
std::vector<fichero_listado> listar_carpeta(const std::filesystem::path& carpeta, bool con_lecciones);

enum class lectura { leido, no_existe, no_legible };
// A regular file of `carpeta` (never a link, a FIFO or a device), at most `maximo` bytes.
lectura leer_fichero(const std::filesystem::path& carpeta, const std::string& nombre, std::size_t maximo,
                     std::string& contenido);

enum class escritura { escrito, existe, cambiado, no_regular, error };
// Writes `contenido` as `carpeta`/`nombre`. An existing file is replaced only when
// `reemplazar`, or when `version` is its current one; `version` empty means the
// page never read it. `version_nueva` is the written file's.
escritura escribir_fichero(const std::filesystem::path& carpeta, const std::string& nombre,
                           const std::string& contenido, const std::string* version, bool reemplazar,
                           std::string& version_nueva, std::string& error);

// Writes `contenido` as `destino` through a temporary file of the same folder and a
// rename; false with the reason when anything fails (and nothing is left behind).
bool escribir_atomico(const std::filesystem::path& destino, const std::string& contenido, std::string& error);

// The course: INTVELKO_CURSO, else the installed one, else the source tree's (a build).
std::filesystem::path carpeta_curso();
