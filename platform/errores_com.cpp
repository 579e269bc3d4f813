#include "platform/errores_com.h"

using namespace codigo_com;

const char* razon_com(std::uint32_t error, std::uint32_t estado_nt, bool abierto) {
  switch (error) {
    case fichero_no_encontrado:
    case ruta_no_encontrada: return "no existe ese puerto";
    case acceso_denegado:
      if (estado_nt == nt_borrado_pendiente) return "el dispositivo ha desaparecido";
      return abierto ? nullptr : "el puerto está en uso por otro programa";
    case violacion_compartir: return "el puerto está en uso por otro programa";
    case dispositivo_no_conectado:
    case dispositivo_quitado:
    case orden_erronea:
    case fallo_general: return "el dispositivo ha desaparecido";
    case plazo_agotado: return "el dispositivo no acepta más datos";
    default: return nullptr;
  }
}

paso_com tras_escritura(std::uint32_t error, bool reanudado, bool en_plazo) {
  if (error == hecho) return paso_com::seguir;
  if (error == operacion_abortada && reanudado && en_plazo) return paso_com::otra_vez;
  return paso_com::perdido;
}

paso_com tras_lectura(std::uint32_t error, std::uint32_t errores, int& abortos) {
  if (error != hecho && error != operacion_abortada) return paso_com::perdido;
  abortos = error == operacion_abortada && errores == 0 ? abortos + 1 : 0;
  return abortos >= abortos_sin_motivo ? paso_com::perdido : paso_com::seguir;
}
