// Checks of the opcode tables, made once when the core is built.
#include "sim/cpu_tablas.h"

namespace tablas_6811 {

static_assert(sin_repetidos(filas1) && sin_repetidos(filas2) && sin_repetidos(filas3) &&
              sin_repetidos(filas4));

}  // namespace tablas_6811
