// VELKOCARGA, the EEPROM: the server program writes each byte with its echo check,
// the whole program is read back and compared, and a reset with the start byte
// for the EEPROM starts it.
#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "driver/arranque.h"
#include "driver/barra.h"
#include "driver/velkocarga.h"
#include "link/bootstrp.h"
#include "link/qmclient.h"
#include "link/serie.h"
#include "platform/consola.h"
#include "s19/s19util.h"

namespace {

constexpr std::uint16_t eeprom_base = 0xB600;

// A run of places that the program fills, as offsets in the EEPROM image.
struct tramo {
  std::uint16_t inicio;
  std::uint16_t largo;
};

std::vector<tramo> tramos_ocupados(const imagen_eeprom& oc) {
  std::vector<tramo> t;
  for (std::uint16_t k = 0; k < tam_eeprom;) {
    if (!oc[k]) {
      ++k;
      continue;
    }
    std::uint16_t inicio = k;
    while (k < tam_eeprom && oc[k]) ++k;
    t.push_back({inicio, static_cast<std::uint16_t>(k - inicio)});
  }
  return t;
}

// Bytes of the current run that have passed their check, for the address of a failure.
std::uint16_t hechos_tramo = 0;

void byte_grabado() {
  ++hechos_tramo;
  barra_byte();
}

void byte_leido() { ++hechos_tramo; }

void fallo_verificacion(unsigned dir, const char* motivo) {
  error_carga("EEPROM no verificada en la dirección $%04X: %s", dir, motivo);
}

bool grabar(const imagen_eeprom& imagen, const std::vector<tramo>& tramos, unsigned total) {
  color(3);
  consola_printf("GRABANDO LA EEPROM\n\r\n\r");
  barra_empezar(total);
  for (const tramo& t : tramos) {
    hechos_tramo = 0;
    auto dir = static_cast<std::uint16_t>(eeprom_base + t.inicio);
    if (!store_block_eeprom(&imagen[t.inicio], t.largo, dir, byte_grabado)) {
      consola_printf("\n\r");
      fallo_verificacion(dir + hechos_tramo, "la tarjeta no devuelve el byte enviado");
      return false;
    }
  }
  color(7);
  consola_printf(" OK!!\n\r");
  return true;
}

bool comprobar(const imagen_eeprom& imagen, const std::vector<tramo>& tramos) {
  color(15);
  consola_printf("VERIFICANDO LA EEPROM........");
  color(7);
  for (const tramo& t : tramos) {
    hechos_tramo = 0;
    auto dir = static_cast<std::uint16_t>(eeprom_base + t.inicio);
    std::vector<byte> leido(t.largo);
    if (!load_block(leido.data(), t.largo, dir, byte_leido)) {
      consola_printf("\n\r");
      fallo_verificacion(dir + hechos_tramo, "la tarjeta no responde");
      return false;
    }
    for (std::uint16_t k = 0; k < t.largo; ++k) {
      byte grabado = imagen[t.inicio + k];
      if (leido[k] != grabado) {
        char motivo[40];
        std::snprintf(motivo, sizeof motivo, "grabado %02X, leído %02X", grabado, leido[k]);
        consola_printf("\n\r");
        fallo_verificacion(dir + k, motivo);
        return false;
      }
    }
  }
  consola_printf("OK!\n\r");
  return true;
}

unsigned bytes_de(const std::vector<tramo>& tramos) {
  unsigned total = 0;
  for (const tramo& t : tramos) total += t.largo;
  return total;
}

}  // namespace

bool grabar_eeprom(const imagen_eeprom& imagen, const imagen_eeprom& ocupado) {
  std::vector<tramo> tramos = tramos_ocupados(ocupado);
  return grabar(imagen, tramos, bytes_de(tramos)) && comprobar(imagen, tramos);
}

int cargar_en_eeprom(const parametros_carga& p, S19 programa, int ov) {
  if (ov) {
    error_carga("%s: El programa desborda los 512 bytes de la EEPROM", p.nombre.c_str());
    return salida_fallo;
  }
  imagen_eeprom imagen{};
  imagen_eeprom ocupado{};
  s19toeeprom(programa, imagen.data(), ocupado.data());
  std::vector<tramo> tramos = tramos_ocupados(ocupado);

  if (!abrir_puerto_carga(p)) return salida_fallo;
  consola_printf("EEPROM: %u bytes", bytes_de(tramos));
  if (!tramos.empty())
    consola_printf(" entre $%04X y $%04X", eeprom_base + tramos.front().inicio,
                   eeprom_base + tramos.back().inicio + tramos.back().largo - 1u);
  consola_printf("\n\r");
  // The server program writes the EEPROM: the start-up's check, and its download
  // when it does not answer. Its messages say why it failed.
  if (!inicializar_velko()) return salida_fallo;
  // After a fresh download the connection flag waits for an alive check.
  if (!check_conexion()) {
    error_carga("La tarjeta VELKO no responde");
    return salida_fallo;
  }
  if (!grabar_eeprom(imagen, ocupado)) return salida_fallo;
  if (!p.arrancar) {
    consola_printf("Programa grabado; no se arranca (--no-arrancar)\n\r");
    return salida_ok;
  }
  color(10);
  consola_printf("RESET DE LA TARJETA VELKO\n\r");
  color(7);
  // The bootstrap firmware listens at E/256, 7812 baud, for its start byte.
  baudios(7680);
  if (!jump_eeprom()) {
    error_carga("La tarjeta VELKO no responde al RESET");
    return salida_fallo;
  }
  return programa_en_marcha(p);
}
