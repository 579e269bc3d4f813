// The statement tree that the parser builds, the checker and the printer read,
// the interpreter runs and the program loop owns.
#pragma once

#include <cstdint>

enum tsentencia : std::int16_t { s_repite = 0, s_if = 1, s_espera = 2, s_motor = 3, s_salida = 4, s_nula = 5 };
enum tident_io : std::int16_t { i_on = 0, i_off = 1 };
enum tident_mot : std::int16_t { m_off = 0, m_derecha = 1, m_izquierda = 2 };

struct sentencias {
  tsentencia ts;
  void* s;          // the statement record; its type follows from ts
  sentencias* ss;   // next statement of the same list
};
using lista_sentencias = sentencias;

struct sesp {
  std::int16_t seg;
  std::int16_t nlinea;
};
struct ssal {
  std::int16_t nsal;
  std::int16_t nlinea;
  tident_io estado;
};
struct smotor {
  std::int16_t nmotor;
  std::int16_t nlinea;
  tident_mot estado;
};
struct cent {
  std::int16_t nent;
  std::int16_t nlinea;
  tident_io estado;
};
struct sif {
  cent* condicion;
  std::int16_t nlinea;
  sentencias* ss;
};
struct srep {
  std::int16_t repeticion;
  std::int16_t quedan;
  std::int16_t nlinea;
  sentencias* ss;
};

using tipo_sespera = sesp;
using tipo_ssalida = ssal;
using tipo_smotor = smotor;
using tipo_centrada = cent;
using tipo_sif = sif;
using tipo_srepite = srep;

// Line numbers are kept in 16 bits and printed as their unsigned value, so lines past
// 32767 still print as themselves.
inline unsigned linea_impresa(std::int16_t nlinea) { return static_cast<std::uint16_t>(nlinea); }

// Releases every list node and statement record of the tree, nested lists included.
void liberar_ast(sentencias* ls);
// Releases one statement record of kind ts that no list node holds, its body included.
void liberar_sentencia(tsentencia ts, void* s);
