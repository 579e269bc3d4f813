// Decoding tables of the 68HC11 core: one entry per opcode of each page, naming the
// operation, its addressing mode, the register it works on and its E cycles.
// Used by the core (cpu.cpp), its tests, and the idle-loop recognizer.
#pragma once

#include <array>
#include <cstdint>

enum operacion : std::uint8_t {
  o_ilegal, o_pagina2, o_pagina3, o_pagina4,
  // inherent
  o_nop, o_idiv, o_fdiv, o_lsrd, o_asld, o_tap, o_tpa, o_inx, o_dex, o_clv, o_sev,
  o_clc, o_sec, o_cli, o_sei, o_sba, o_cba, o_tab, o_tba, o_daa, o_aba, o_tsx, o_ins,
  o_pul, o_des, o_txs, o_psh, o_rts, o_abx, o_rti, o_mul, o_wai, o_swi, o_xgdx, o_stop,
  // read-modify-write on A, B or memory
  o_neg, o_com, o_lsr, o_ror, o_asr, o_asl, o_rol, o_dec, o_inc, o_tst, o_clr,
  o_jmp, o_jsr,
  // bit manipulation: mask (and offset) follow the address byte
  o_bset, o_bclr, o_brset, o_brclr,
  // branches, in opcode order from 0x20
  o_bra, o_brn, o_bhi, o_bls, o_bcc, o_bcs, o_bne, o_beq, o_bvc, o_bvs, o_bpl, o_bmi,
  o_bge, o_blt, o_bgt, o_ble, o_bsr,
  // 8-bit accumulator operations
  o_sub, o_cmp, o_sbc, o_and, o_bit, o_ld8, o_st8, o_eor, o_adc, o_ora, o_add,
  // 16-bit operations
  o_subd, o_addd, o_cp16, o_ld16, o_st16,
};

enum modo : std::uint8_t { m_inh, m_imm8, m_imm16, m_dir, m_ext, m_indx, m_indy, m_rel };

// The register an operation works on; r_x and r_y stand for IX and IY, r_s for SP.
enum registro : std::uint8_t { r_no, r_a, r_b, r_d, r_x, r_y, r_s };

struct instruccion {
  operacion op = o_ilegal;
  modo m = m_inh;
  registro r = r_no;
  std::uint8_t ciclos = 0;  // E cycles, prefix byte included
};

using pagina = std::array<instruccion, 256>;

// Page 1 holds the unprefixed opcodes; pages 2, 3 and 4 follow the prefixes 0x18, 0x1A, 0xCD.
extern const pagina pagina1, pagina2, pagina3, pagina4;
