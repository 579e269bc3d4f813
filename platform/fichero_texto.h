// Text-mode files as DOS read them: every carriage return is dropped, Control-Z
// ends the file, a read at the end delivers nothing and is no error. A UTF-8
// byte-order mark at the very start (an editor's "UTF-8 with BOM") is skipped.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct fichero_texto;

// Opens a regular file for reading; null when it cannot be opened or is of another
// kind (a folder, a FIFO, a device), which is refused without waiting on it.
fichero_texto* ft_abrir(const char* nombre);

// One read request of `n` bytes of the file: delivers them without the carriage
// returns among them, a carriage return in the last place being replaced by the
// next byte of the file. Returns the number of bytes delivered (0 at the end of
// the file or after Control-Z), or -1 when the read failed.
int ft_leer(fichero_texto* f, char* buf, int n);

void ft_cerrar(fichero_texto* f);

// A file made of `texto`, read as a file on disk is.
fichero_texto* ft_abrir_memoria(std::string texto);

// For tests: in the next file opened, every read from raw byte `posicion` on fails,
// as a failing disk would; a negative value plans no failure.
void ft_fallar_lectura(long posicion);

struct cierre_fichero_texto {
  void operator()(fichero_texto* f) const { ft_cerrar(f); }
};
using fichero_texto_ptr = std::unique_ptr<fichero_texto, cierre_fichero_texto>;
