#include "platform/errores_com.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace codigo_com;

constexpr const char* en_uso = "el puerto está en uso por otro programa";
constexpr const char* desaparecido = "el dispositivo ha desaparecido";

struct caso_razon {
  const char* nombre;
  std::uint32_t error;
  std::uint32_t estado_nt;
  bool abierto;
  const char* razon;  // nullptr: the system's own text
};

TEST(ErroresCom, RazonQueLeeElUsuario) {
  const caso_razon casos[] = {
      {"no such port", fichero_no_encontrado, 0, false, "no existe ese puerto"},
      {"no such path", ruta_no_encontrada, 0, false, "no existe ese puerto"},
      {"held by another program", acceso_denegado, 0, false, en_uso},
      {"opened by another in share mode 0", violacion_compartir, 0, false, en_uso},
      {"an adapter being removed as it opens", acceso_denegado, nt_borrado_pendiente, false, desaparecido},
      {"an adapter pulled out while open", acceso_denegado, nt_borrado_pendiente, true, desaparecido},
      {"access denied on a port this program holds is nobody else's", acceso_denegado, 0, true, nullptr},
      {"device not connected", dispositivo_no_conectado, 0, true, desaparecido},
      {"device removed", dispositivo_quitado, 0, true, desaparecido},
      {"a driver whose device went", fallo_general, 0, true, desaparecido},
      {"a write that never went out", plazo_agotado, 0, true, "el dispositivo no acepta más datos"},
      {"anything else", 87, 0, true, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    const char* r = razon_com(c.error, c.estado_nt, c.abierto);
    EXPECT_EQ(r ? std::string(r) : "(system)", c.razon ? std::string(c.razon) : "(system)");
  }
}

struct caso_escritura {
  const char* nombre;
  std::uint32_t error;
  bool reanudado;
  bool en_plazo;
  paso_com paso;
};

TEST(ErroresCom, EscrituraTrasUnErrorDeLinea) {
  const caso_escritura casos[] = {
      {"written", hecho, false, true, paso_com::seguir},
      {"aborted by a line error, flags read", operacion_abortada, true, true, paso_com::otra_vez},
      {"aborted again later: still within its time", operacion_abortada, true, true, paso_com::otra_vez},
      {"aborted, and the flags cannot be read", operacion_abortada, false, true, paso_com::perdido},
      {"aborted past the byte's time", operacion_abortada, true, false, paso_com::perdido},
      {"the device takes no more", plazo_agotado, true, true, paso_com::perdido},
      {"the device went", dispositivo_quitado, true, true, paso_com::perdido},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(tras_escritura(c.error, c.reanudado, c.en_plazo), c.paso);
  }
}

// A series of reads as they end, one after another: each with its error and flags,
// and what follows it.
struct lectura {
  std::uint32_t error;
  std::uint32_t errores;
  paso_com paso;
};

TEST(ErroresCom, LecturasSeguidas) {
  constexpr std::uint32_t ce_break = 0x10, ce_frame = 0x08;
  const struct {
    const char* nombre;
    std::vector<lectura> lecturas;
  } casos[] = {
      {"reads that end well", {{hecho, 0, paso_com::seguir}, {hecho, 0, paso_com::seguir}}},
      {"line errors, each explained by its flags, never end the line",
       {{operacion_abortada, ce_frame, paso_com::seguir},
        {operacion_abortada, ce_break, paso_com::seguir},
        {operacion_abortada, ce_frame | ce_break, paso_com::seguir},
        {operacion_abortada, ce_frame, paso_com::seguir}}},
      {"three aborts with no flag: gone",
       {{operacion_abortada, 0, paso_com::seguir},
        {operacion_abortada, 0, paso_com::seguir},
        {operacion_abortada, 0, paso_com::perdido}}},
      {"a good read between unexplained aborts starts the count again",
       {{operacion_abortada, 0, paso_com::seguir},
        {operacion_abortada, 0, paso_com::seguir},
        {hecho, 0, paso_com::seguir},
        {operacion_abortada, 0, paso_com::seguir},
        {operacion_abortada, ce_break, paso_com::seguir},
        {operacion_abortada, 0, paso_com::seguir}}},
      {"any other error ends the line", {{hecho, 0, paso_com::seguir}, {acceso_denegado, 0, paso_com::perdido}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    int abortos = 0;
    for (std::size_t i = 0; i < c.lecturas.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(tras_lectura(c.lecturas[i].error, c.lecturas[i].errores, abortos), c.lecturas[i].paso);
    }
  }
}

}  // namespace
