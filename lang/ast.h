// The statement tree that the parser builds, the checker and the printer read,
// the interpreter runs and the program loop owns.
#pragma once

#include <cstdint>

enum tsentencia : std::int16_t { s_repite = 0, s_if = 1, s_espera = 2, s_motor = 3, s_salida = 4, s_nula = 5 };
enum tident_io : std::int16_t { i_on = 0, i_off = 1 };
enum tident_mot : std::int16_t { m_off = 0, m_derecha = 1, m_izquierda = 2 };

// A source line number, counted from 1; wide enough that any file's lines print as themselves.
using num_linea = std::uint32_t;

struct sentencias {
  tsentencia ts;
  void* s;          // the statement record; its type follows from ts
  sentencias* ss;   // next statement of the same list
};
using lista_sentencias = sentencias;

struct sesp {
  std::int16_t seg;
  num_linea nlinea;
};
struct ssal {
  std::int16_t nsal;
  num_linea nlinea;
  tident_io estado;
};
struct smotor {
  std::int16_t nmotor;
  num_linea nlinea;
  tident_mot estado;
};
struct cent {
  std::int16_t nent;
  num_linea nlinea;
  tident_io estado;
};
struct sif {
  cent* condicion;
  num_linea nlinea;
  sentencias* ss;
};
struct srep {
  std::int16_t repeticion;
  std::int16_t quedan;
  num_linea nlinea;
  sentencias* ss;
};

using tipo_sespera = sesp;
using tipo_ssalida = ssal;
using tipo_smotor = smotor;
using tipo_centrada = cent;
using tipo_sif = sif;
using tipo_srepite = srep;

// Releases every list node and statement record of the tree, nested lists included.
void liberar_ast(sentencias* ls);
// Releases one statement record of kind ts that no list node holds, its body included.
void liberar_sentencia(tsentencia ts, void* s);
