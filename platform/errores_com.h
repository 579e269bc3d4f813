// What the failures of a Windows serial port mean: the reason a user reads, and what
// the port does after a failed read or write. Kept apart from the port, in the
// system's own numbers, so that the decisions can be checked without one, on any
// system.
#pragma once

#include <cstdint>

// The system's error numbers and NT status that the decisions look at.
namespace codigo_com {
constexpr std::uint32_t hecho = 0;                     // ERROR_SUCCESS
constexpr std::uint32_t fichero_no_encontrado = 2;     // ERROR_FILE_NOT_FOUND
constexpr std::uint32_t ruta_no_encontrada = 3;        // ERROR_PATH_NOT_FOUND
constexpr std::uint32_t acceso_denegado = 5;           // ERROR_ACCESS_DENIED
constexpr std::uint32_t orden_erronea = 22;            // ERROR_BAD_COMMAND
constexpr std::uint32_t fallo_general = 31;            // ERROR_GEN_FAILURE
constexpr std::uint32_t violacion_compartir = 32;      // ERROR_SHARING_VIOLATION
constexpr std::uint32_t plazo_agotado = 258;           // WAIT_TIMEOUT
constexpr std::uint32_t operacion_abortada = 995;      // ERROR_OPERATION_ABORTED
constexpr std::uint32_t dispositivo_no_conectado = 1167;  // ERROR_DEVICE_NOT_CONNECTED
constexpr std::uint32_t dispositivo_quitado = 1617;    // ERROR_DEVICE_REMOVED
constexpr std::uint32_t nt_borrado_pendiente = 0xC0000056;  // STATUS_DELETE_PENDING
}  // namespace codigo_com

// Reads ended by the driver with no error flag to explain them, one after another:
// a port that behaves so is gone.
constexpr int abortos_sin_motivo = 3;

// The reason for `error` in the user's words, or nullptr where the system's own text
// says it best. `estado_nt` is the NT status the failed call left; `abierto`, whether
// the port was open already (a port this program holds is in use by nobody else: an
// adapter pulled out fails with access denied while its device is being deleted).
const char* razon_com(std::uint32_t error, std::uint32_t estado_nt, bool abierto);

enum class paso_com { seguir, otra_vez, perdido };

// After a one-byte write that ended with `error`: done, sent again, or the port lost.
// An error flag of the receive side ends a write (fAbortOnError) until the flags are
// read; `reanudado` says that reading them worked, and `en_plazo` that the byte's time
// has not run out, so that a burst of line errors (a BREAK while the board resets)
// only delays the byte.
paso_com tras_escritura(std::uint32_t error, bool reanudado, bool en_plazo);

// After a read that ended with `error`, the port's error flags `errores` read just
// after it, and `abortos` the reads before it that the driver ended with no flag
// set (updated here): go on with what was read, or the port lost.
paso_com tras_lectura(std::uint32_t error, std::uint32_t errores, int& abortos);
