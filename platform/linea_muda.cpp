#include "platform/linea.h"

namespace {

class linea_muda final : public linea {
 public:
  void fijar_baudios(unsigned) override {}
  int listo_enviar() override { return 1; }
  void enviar(std::uint8_t) override {}
  void dtr(bool) override {}
  void cerrar() override {}
};

}  // namespace

std::unique_ptr<linea> crear_linea_muda() { return std::make_unique<linea_muda>(); }
