// Arbitrary bytes as a program file through the lexer, parser, checker, tree
// printer and release.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#include "lang/sem.h"
#include "lang/sin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
  static int fd = -1;
  static char ruta[32];
  if (fd < 0) {
    fd = memfd_create("programa", 0);
    if (fd < 0) std::abort();
    std::snprintf(ruta, sizeof ruta, "/proc/self/fd/%d", fd);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();  // the printer's listing
  }
  if (ftruncate(fd, 0) != 0 || pwrite(fd, datos, n, 0) != static_cast<ssize_t>(n)) std::abort();

  fichero_texto_ptr f(ft_abrir(ruta));
  if (!f) std::abort();
  int error = 0;
  sentencias* ast = crear_ast(f.get(), &error);
  if (error) {
    if (ast != nullptr || getsin_error() == nullptr) std::abort();
    return 0;
  }
  verificar_ast(ast, &error);
  if (error && getsem_error() == nullptr) std::abort();
  print_ast(ast);
  liberar_ast(ast);
  return 0;
}
