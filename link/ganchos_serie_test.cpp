// The receive hooks belong to the program driver; a test build without it still
// needs them. Weak, so that the driver's own definitions win wherever they are linked.
#include "link/serie.h"

__attribute__((weak)) void accion_rxcar() {}
__attribute__((weak)) void accion_break() {}
