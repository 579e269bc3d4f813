#include "sim/abridor_panel.h"

#include <atomic>

namespace {
std::atomic<abridor_panel> vigente{nullptr};
}

void fijar_abridor_panel(abridor_panel a) { vigente = a; }
abridor_panel abridor_panel_vigente() { return vigente; }
