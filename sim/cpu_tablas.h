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

namespace tablas_6811 {

// The four opcode pages of the 68HC11. Each row: opcode, mnemonic, mode, and the
// condition codes H N Z V C it leaves (- kept, * changed, 0 cleared, 1 set).
// Cycles are E cycles with the prefix byte included; unlisted codes are illegal.

struct fila {
  std::uint8_t codigo;
  instruccion ins;
};

template <std::size_t N>
constexpr bool sin_repetidos(const fila (&filas)[N]) {
  std::array<bool, 256> visto{};
  for (const fila& f : filas) {
    if (visto[f.codigo]) return false;
    visto[f.codigo] = true;
  }
  return true;
}

template <std::size_t N>
constexpr pagina construir(const fila (&filas)[N], std::uint8_t ciclos_ilegal) {
  pagina p{};
  for (instruccion& e : p) e = {o_ilegal, m_inh, r_no, ciclos_ilegal};
  for (const fila& f : filas) p[f.codigo] = f.ins;
  return p;
}

// 00 TEST runs only in special test mode; this board never runs in it, so 00 traps
// as an illegal opcode, as it does in every other mode.
inline constexpr fila filas1[] = {
  /* 01 NOP          ----- */ {0x01, {o_nop, m_inh, r_no, 2}},
  /* 02 IDIV         --*0* */ {0x02, {o_idiv, m_inh, r_no, 41}},
  /* 03 FDIV         --*** */ {0x03, {o_fdiv, m_inh, r_no, 41}},
  /* 04 LSRD         -0*** */ {0x04, {o_lsrd, m_inh, r_d, 3}},
  /* 05 ASLD         -**** */ {0x05, {o_asld, m_inh, r_d, 3}},
  /* 06 TAP          ***** */ {0x06, {o_tap, m_inh, r_no, 2}},
  /* 07 TPA          ----- */ {0x07, {o_tpa, m_inh, r_no, 2}},
  /* 08 INX          --*-- */ {0x08, {o_inx, m_inh, r_x, 3}},
  /* 09 DEX          --*-- */ {0x09, {o_dex, m_inh, r_x, 3}},
  /* 0A CLV          ---0- */ {0x0A, {o_clv, m_inh, r_no, 2}},
  /* 0B SEV          ---1- */ {0x0B, {o_sev, m_inh, r_no, 2}},
  /* 0C CLC          ----0 */ {0x0C, {o_clc, m_inh, r_no, 2}},
  /* 0D SEC          ----1 */ {0x0D, {o_sec, m_inh, r_no, 2}},
  /* 0E CLI          ----- */ {0x0E, {o_cli, m_inh, r_no, 2}},
  /* 0F SEI          ----- */ {0x0F, {o_sei, m_inh, r_no, 2}},
  /* 10 SBA          -**** */ {0x10, {o_sba, m_inh, r_no, 2}},
  /* 11 CBA          -**** */ {0x11, {o_cba, m_inh, r_no, 2}},
  /* 12 BRSET dir    ----- */ {0x12, {o_brset, m_dir, r_no, 6}},
  /* 13 BRCLR dir    ----- */ {0x13, {o_brclr, m_dir, r_no, 6}},
  /* 14 BSET dir     -**0- */ {0x14, {o_bset, m_dir, r_no, 6}},
  /* 15 BCLR dir     -**0- */ {0x15, {o_bclr, m_dir, r_no, 6}},
  /* 16 TAB          -**0- */ {0x16, {o_tab, m_inh, r_no, 2}},
  /* 17 TBA          -**0- */ {0x17, {o_tba, m_inh, r_no, 2}},
  /* 18 page 2 prefix      */ {0x18, {o_pagina2, m_inh, r_no, 0}},
  /* 19 DAA          -**?* */ {0x19, {o_daa, m_inh, r_no, 2}},
  /* 1A page 3 prefix      */ {0x1A, {o_pagina3, m_inh, r_no, 0}},
  /* 1B ABA          ***** */ {0x1B, {o_aba, m_inh, r_no, 2}},
  /* 1C BSET ind,X   -**0- */ {0x1C, {o_bset, m_indx, r_no, 7}},
  /* 1D BCLR ind,X   -**0- */ {0x1D, {o_bclr, m_indx, r_no, 7}},
  /* 1E BRSET ind,X  ----- */ {0x1E, {o_brset, m_indx, r_no, 7}},
  /* 1F BRCLR ind,X  ----- */ {0x1F, {o_brclr, m_indx, r_no, 7}},
  /* 20 BRA rel      ----- */ {0x20, {o_bra, m_rel, r_no, 3}},
  /* 21 BRN rel      ----- */ {0x21, {o_brn, m_rel, r_no, 3}},
  /* 22 BHI rel      ----- */ {0x22, {o_bhi, m_rel, r_no, 3}},
  /* 23 BLS rel      ----- */ {0x23, {o_bls, m_rel, r_no, 3}},
  /* 24 BCC rel      ----- */ {0x24, {o_bcc, m_rel, r_no, 3}},
  /* 25 BCS rel      ----- */ {0x25, {o_bcs, m_rel, r_no, 3}},
  /* 26 BNE rel      ----- */ {0x26, {o_bne, m_rel, r_no, 3}},
  /* 27 BEQ rel      ----- */ {0x27, {o_beq, m_rel, r_no, 3}},
  /* 28 BVC rel      ----- */ {0x28, {o_bvc, m_rel, r_no, 3}},
  /* 29 BVS rel      ----- */ {0x29, {o_bvs, m_rel, r_no, 3}},
  /* 2A BPL rel      ----- */ {0x2A, {o_bpl, m_rel, r_no, 3}},
  /* 2B BMI rel      ----- */ {0x2B, {o_bmi, m_rel, r_no, 3}},
  /* 2C BGE rel      ----- */ {0x2C, {o_bge, m_rel, r_no, 3}},
  /* 2D BLT rel      ----- */ {0x2D, {o_blt, m_rel, r_no, 3}},
  /* 2E BGT rel      ----- */ {0x2E, {o_bgt, m_rel, r_no, 3}},
  /* 2F BLE rel      ----- */ {0x2F, {o_ble, m_rel, r_no, 3}},
  /* 30 TSX          ----- */ {0x30, {o_tsx, m_inh, r_x, 3}},
  /* 31 INS          ----- */ {0x31, {o_ins, m_inh, r_no, 3}},
  /* 32 PULA         ----- */ {0x32, {o_pul, m_inh, r_a, 4}},
  /* 33 PULB         ----- */ {0x33, {o_pul, m_inh, r_b, 4}},
  /* 34 DES          ----- */ {0x34, {o_des, m_inh, r_no, 3}},
  /* 35 TXS          ----- */ {0x35, {o_txs, m_inh, r_x, 3}},
  /* 36 PSHA         ----- */ {0x36, {o_psh, m_inh, r_a, 3}},
  /* 37 PSHB         ----- */ {0x37, {o_psh, m_inh, r_b, 3}},
  /* 38 PULX         ----- */ {0x38, {o_pul, m_inh, r_x, 5}},
  /* 39 RTS          ----- */ {0x39, {o_rts, m_inh, r_no, 5}},
  /* 3A ABX          ----- */ {0x3A, {o_abx, m_inh, r_x, 3}},
  /* 3B RTI          ***** */ {0x3B, {o_rti, m_inh, r_no, 12}},
  /* 3C PSHX         ----- */ {0x3C, {o_psh, m_inh, r_x, 4}},
  /* 3D MUL          ----* */ {0x3D, {o_mul, m_inh, r_no, 10}},
  /* 3E WAI          ----- */ {0x3E, {o_wai, m_inh, r_no, 14}},
  /* 3F SWI          ----- */ {0x3F, {o_swi, m_inh, r_no, 14}},
  /* 40 NEGA         -**** */ {0x40, {o_neg, m_inh, r_a, 2}},
  /* 43 COMA         -**01 */ {0x43, {o_com, m_inh, r_a, 2}},
  /* 44 LSRA         -0*** */ {0x44, {o_lsr, m_inh, r_a, 2}},
  /* 46 RORA         -**** */ {0x46, {o_ror, m_inh, r_a, 2}},
  /* 47 ASRA         -**** */ {0x47, {o_asr, m_inh, r_a, 2}},
  /* 48 ASLA         -**** */ {0x48, {o_asl, m_inh, r_a, 2}},
  /* 49 ROLA         -**** */ {0x49, {o_rol, m_inh, r_a, 2}},
  /* 4A DECA         -***- */ {0x4A, {o_dec, m_inh, r_a, 2}},
  /* 4C INCA         -***- */ {0x4C, {o_inc, m_inh, r_a, 2}},
  /* 4D TSTA         -**00 */ {0x4D, {o_tst, m_inh, r_a, 2}},
  /* 4F CLRA         -0100 */ {0x4F, {o_clr, m_inh, r_a, 2}},
  /* 50 NEGB         -**** */ {0x50, {o_neg, m_inh, r_b, 2}},
  /* 53 COMB         -**01 */ {0x53, {o_com, m_inh, r_b, 2}},
  /* 54 LSRB         -0*** */ {0x54, {o_lsr, m_inh, r_b, 2}},
  /* 56 RORB         -**** */ {0x56, {o_ror, m_inh, r_b, 2}},
  /* 57 ASRB         -**** */ {0x57, {o_asr, m_inh, r_b, 2}},
  /* 58 ASLB         -**** */ {0x58, {o_asl, m_inh, r_b, 2}},
  /* 59 ROLB         -**** */ {0x59, {o_rol, m_inh, r_b, 2}},
  /* 5A DECB         -***- */ {0x5A, {o_dec, m_inh, r_b, 2}},
  /* 5C INCB         -***- */ {0x5C, {o_inc, m_inh, r_b, 2}},
  /* 5D TSTB         -**00 */ {0x5D, {o_tst, m_inh, r_b, 2}},
  /* 5F CLRB         -0100 */ {0x5F, {o_clr, m_inh, r_b, 2}},
  /* 60 NEG ind,X    -**** */ {0x60, {o_neg, m_indx, r_no, 6}},
  /* 63 COM ind,X    -**01 */ {0x63, {o_com, m_indx, r_no, 6}},
  /* 64 LSR ind,X    -0*** */ {0x64, {o_lsr, m_indx, r_no, 6}},
  /* 66 ROR ind,X    -**** */ {0x66, {o_ror, m_indx, r_no, 6}},
  /* 67 ASR ind,X    -**** */ {0x67, {o_asr, m_indx, r_no, 6}},
  /* 68 ASL ind,X    -**** */ {0x68, {o_asl, m_indx, r_no, 6}},
  /* 69 ROL ind,X    -**** */ {0x69, {o_rol, m_indx, r_no, 6}},
  /* 6A DEC ind,X    -***- */ {0x6A, {o_dec, m_indx, r_no, 6}},
  /* 6C INC ind,X    -***- */ {0x6C, {o_inc, m_indx, r_no, 6}},
  /* 6D TST ind,X    -**00 */ {0x6D, {o_tst, m_indx, r_no, 6}},
  /* 6E JMP ind,X    ----- */ {0x6E, {o_jmp, m_indx, r_no, 3}},
  /* 6F CLR ind,X    -0100 */ {0x6F, {o_clr, m_indx, r_no, 6}},
  /* 70 NEG ext      -**** */ {0x70, {o_neg, m_ext, r_no, 6}},
  /* 73 COM ext      -**01 */ {0x73, {o_com, m_ext, r_no, 6}},
  /* 74 LSR ext      -0*** */ {0x74, {o_lsr, m_ext, r_no, 6}},
  /* 76 ROR ext      -**** */ {0x76, {o_ror, m_ext, r_no, 6}},
  /* 77 ASR ext      -**** */ {0x77, {o_asr, m_ext, r_no, 6}},
  /* 78 ASL ext      -**** */ {0x78, {o_asl, m_ext, r_no, 6}},
  /* 79 ROL ext      -**** */ {0x79, {o_rol, m_ext, r_no, 6}},
  /* 7A DEC ext      -***- */ {0x7A, {o_dec, m_ext, r_no, 6}},
  /* 7C INC ext      -***- */ {0x7C, {o_inc, m_ext, r_no, 6}},
  /* 7D TST ext      -**00 */ {0x7D, {o_tst, m_ext, r_no, 6}},
  /* 7E JMP ext      ----- */ {0x7E, {o_jmp, m_ext, r_no, 3}},
  /* 7F CLR ext      -0100 */ {0x7F, {o_clr, m_ext, r_no, 6}},
  /* 80 SUBA imm     -**** */ {0x80, {o_sub, m_imm8, r_a, 2}},
  /* 81 CMPA imm     -**** */ {0x81, {o_cmp, m_imm8, r_a, 2}},
  /* 82 SBCA imm     -**** */ {0x82, {o_sbc, m_imm8, r_a, 2}},
  /* 83 SUBD imm     -**** */ {0x83, {o_subd, m_imm16, r_d, 4}},
  /* 84 ANDA imm     -**0- */ {0x84, {o_and, m_imm8, r_a, 2}},
  /* 85 BITA imm     -**0- */ {0x85, {o_bit, m_imm8, r_a, 2}},
  /* 86 LDAA imm     -**0- */ {0x86, {o_ld8, m_imm8, r_a, 2}},
  /* 88 EORA imm     -**0- */ {0x88, {o_eor, m_imm8, r_a, 2}},
  /* 89 ADCA imm     ***** */ {0x89, {o_adc, m_imm8, r_a, 2}},
  /* 8A ORAA imm     -**0- */ {0x8A, {o_ora, m_imm8, r_a, 2}},
  /* 8B ADDA imm     ***** */ {0x8B, {o_add, m_imm8, r_a, 2}},
  /* 8C CPX imm      -**** */ {0x8C, {o_cp16, m_imm16, r_x, 4}},
  /* 8D BSR rel      ----- */ {0x8D, {o_bsr, m_rel, r_no, 6}},
  /* 8E LDS imm      -**0- */ {0x8E, {o_ld16, m_imm16, r_s, 3}},
  /* 8F XGDX         ----- */ {0x8F, {o_xgdx, m_inh, r_x, 3}},
  /* 90 SUBA dir     -**** */ {0x90, {o_sub, m_dir, r_a, 3}},
  /* 91 CMPA dir     -**** */ {0x91, {o_cmp, m_dir, r_a, 3}},
  /* 92 SBCA dir     -**** */ {0x92, {o_sbc, m_dir, r_a, 3}},
  /* 93 SUBD dir     -**** */ {0x93, {o_subd, m_dir, r_d, 5}},
  /* 94 ANDA dir     -**0- */ {0x94, {o_and, m_dir, r_a, 3}},
  /* 95 BITA dir     -**0- */ {0x95, {o_bit, m_dir, r_a, 3}},
  /* 96 LDAA dir     -**0- */ {0x96, {o_ld8, m_dir, r_a, 3}},
  /* 97 STAA dir     -**0- */ {0x97, {o_st8, m_dir, r_a, 3}},
  /* 98 EORA dir     -**0- */ {0x98, {o_eor, m_dir, r_a, 3}},
  /* 99 ADCA dir     ***** */ {0x99, {o_adc, m_dir, r_a, 3}},
  /* 9A ORAA dir     -**0- */ {0x9A, {o_ora, m_dir, r_a, 3}},
  /* 9B ADDA dir     ***** */ {0x9B, {o_add, m_dir, r_a, 3}},
  /* 9C CPX dir      -**** */ {0x9C, {o_cp16, m_dir, r_x, 5}},
  /* 9D JSR dir      ----- */ {0x9D, {o_jsr, m_dir, r_no, 5}},
  /* 9E LDS dir      -**0- */ {0x9E, {o_ld16, m_dir, r_s, 4}},
  /* 9F STS dir      -**0- */ {0x9F, {o_st16, m_dir, r_s, 4}},
  /* A0 SUBA ind,X   -**** */ {0xA0, {o_sub, m_indx, r_a, 4}},
  /* A1 CMPA ind,X   -**** */ {0xA1, {o_cmp, m_indx, r_a, 4}},
  /* A2 SBCA ind,X   -**** */ {0xA2, {o_sbc, m_indx, r_a, 4}},
  /* A3 SUBD ind,X   -**** */ {0xA3, {o_subd, m_indx, r_d, 6}},
  /* A4 ANDA ind,X   -**0- */ {0xA4, {o_and, m_indx, r_a, 4}},
  /* A5 BITA ind,X   -**0- */ {0xA5, {o_bit, m_indx, r_a, 4}},
  /* A6 LDAA ind,X   -**0- */ {0xA6, {o_ld8, m_indx, r_a, 4}},
  /* A7 STAA ind,X   -**0- */ {0xA7, {o_st8, m_indx, r_a, 4}},
  /* A8 EORA ind,X   -**0- */ {0xA8, {o_eor, m_indx, r_a, 4}},
  /* A9 ADCA ind,X   ***** */ {0xA9, {o_adc, m_indx, r_a, 4}},
  /* AA ORAA ind,X   -**0- */ {0xAA, {o_ora, m_indx, r_a, 4}},
  /* AB ADDA ind,X   ***** */ {0xAB, {o_add, m_indx, r_a, 4}},
  /* AC CPX ind,X    -**** */ {0xAC, {o_cp16, m_indx, r_x, 6}},
  /* AD JSR ind,X    ----- */ {0xAD, {o_jsr, m_indx, r_no, 6}},
  /* AE LDS ind,X    -**0- */ {0xAE, {o_ld16, m_indx, r_s, 5}},
  /* AF STS ind,X    -**0- */ {0xAF, {o_st16, m_indx, r_s, 5}},
  /* B0 SUBA ext     -**** */ {0xB0, {o_sub, m_ext, r_a, 4}},
  /* B1 CMPA ext     -**** */ {0xB1, {o_cmp, m_ext, r_a, 4}},
  /* B2 SBCA ext     -**** */ {0xB2, {o_sbc, m_ext, r_a, 4}},
  /* B3 SUBD ext     -**** */ {0xB3, {o_subd, m_ext, r_d, 6}},
  /* B4 ANDA ext     -**0- */ {0xB4, {o_and, m_ext, r_a, 4}},
  /* B5 BITA ext     -**0- */ {0xB5, {o_bit, m_ext, r_a, 4}},
  /* B6 LDAA ext     -**0- */ {0xB6, {o_ld8, m_ext, r_a, 4}},
  /* B7 STAA ext     -**0- */ {0xB7, {o_st8, m_ext, r_a, 4}},
  /* B8 EORA ext     -**0- */ {0xB8, {o_eor, m_ext, r_a, 4}},
  /* B9 ADCA ext     ***** */ {0xB9, {o_adc, m_ext, r_a, 4}},
  /* BA ORAA ext     -**0- */ {0xBA, {o_ora, m_ext, r_a, 4}},
  /* BB ADDA ext     ***** */ {0xBB, {o_add, m_ext, r_a, 4}},
  /* BC CPX ext      -**** */ {0xBC, {o_cp16, m_ext, r_x, 6}},
  /* BD JSR ext      ----- */ {0xBD, {o_jsr, m_ext, r_no, 6}},
  /* BE LDS ext      -**0- */ {0xBE, {o_ld16, m_ext, r_s, 5}},
  /* BF STS ext      -**0- */ {0xBF, {o_st16, m_ext, r_s, 5}},
  /* C0 SUBB imm     -**** */ {0xC0, {o_sub, m_imm8, r_b, 2}},
  /* C1 CMPB imm     -**** */ {0xC1, {o_cmp, m_imm8, r_b, 2}},
  /* C2 SBCB imm     -**** */ {0xC2, {o_sbc, m_imm8, r_b, 2}},
  /* C3 ADDD imm     -**** */ {0xC3, {o_addd, m_imm16, r_d, 4}},
  /* C4 ANDB imm     -**0- */ {0xC4, {o_and, m_imm8, r_b, 2}},
  /* C5 BITB imm     -**0- */ {0xC5, {o_bit, m_imm8, r_b, 2}},
  /* C6 LDAB imm     -**0- */ {0xC6, {o_ld8, m_imm8, r_b, 2}},
  /* C8 EORB imm     -**0- */ {0xC8, {o_eor, m_imm8, r_b, 2}},
  /* C9 ADCB imm     ***** */ {0xC9, {o_adc, m_imm8, r_b, 2}},
  /* CA ORAB imm     -**0- */ {0xCA, {o_ora, m_imm8, r_b, 2}},
  /* CB ADDB imm     ***** */ {0xCB, {o_add, m_imm8, r_b, 2}},
  /* CC LDD imm      -**0- */ {0xCC, {o_ld16, m_imm16, r_d, 3}},
  /* CD page 4 prefix      */ {0xCD, {o_pagina4, m_inh, r_no, 0}},
  /* CE LDX imm      -**0- */ {0xCE, {o_ld16, m_imm16, r_x, 3}},
  /* CF STOP         ----- */ {0xCF, {o_stop, m_inh, r_no, 2}},
  /* D0 SUBB dir     -**** */ {0xD0, {o_sub, m_dir, r_b, 3}},
  /* D1 CMPB dir     -**** */ {0xD1, {o_cmp, m_dir, r_b, 3}},
  /* D2 SBCB dir     -**** */ {0xD2, {o_sbc, m_dir, r_b, 3}},
  /* D3 ADDD dir     -**** */ {0xD3, {o_addd, m_dir, r_d, 5}},
  /* D4 ANDB dir     -**0- */ {0xD4, {o_and, m_dir, r_b, 3}},
  /* D5 BITB dir     -**0- */ {0xD5, {o_bit, m_dir, r_b, 3}},
  /* D6 LDAB dir     -**0- */ {0xD6, {o_ld8, m_dir, r_b, 3}},
  /* D7 STAB dir     -**0- */ {0xD7, {o_st8, m_dir, r_b, 3}},
  /* D8 EORB dir     -**0- */ {0xD8, {o_eor, m_dir, r_b, 3}},
  /* D9 ADCB dir     ***** */ {0xD9, {o_adc, m_dir, r_b, 3}},
  /* DA ORAB dir     -**0- */ {0xDA, {o_ora, m_dir, r_b, 3}},
  /* DB ADDB dir     ***** */ {0xDB, {o_add, m_dir, r_b, 3}},
  /* DC LDD dir      -**0- */ {0xDC, {o_ld16, m_dir, r_d, 4}},
  /* DD STD dir      -**0- */ {0xDD, {o_st16, m_dir, r_d, 4}},
  /* DE LDX dir      -**0- */ {0xDE, {o_ld16, m_dir, r_x, 4}},
  /* DF STX dir      -**0- */ {0xDF, {o_st16, m_dir, r_x, 4}},
  /* E0 SUBB ind,X   -**** */ {0xE0, {o_sub, m_indx, r_b, 4}},
  /* E1 CMPB ind,X   -**** */ {0xE1, {o_cmp, m_indx, r_b, 4}},
  /* E2 SBCB ind,X   -**** */ {0xE2, {o_sbc, m_indx, r_b, 4}},
  /* E3 ADDD ind,X   -**** */ {0xE3, {o_addd, m_indx, r_d, 6}},
  /* E4 ANDB ind,X   -**0- */ {0xE4, {o_and, m_indx, r_b, 4}},
  /* E5 BITB ind,X   -**0- */ {0xE5, {o_bit, m_indx, r_b, 4}},
  /* E6 LDAB ind,X   -**0- */ {0xE6, {o_ld8, m_indx, r_b, 4}},
  /* E7 STAB ind,X   -**0- */ {0xE7, {o_st8, m_indx, r_b, 4}},
  /* E8 EORB ind,X   -**0- */ {0xE8, {o_eor, m_indx, r_b, 4}},
  /* E9 ADCB ind,X   ***** */ {0xE9, {o_adc, m_indx, r_b, 4}},
  /* EA ORAB ind,X   -**0- */ {0xEA, {o_ora, m_indx, r_b, 4}},
  /* EB ADDB ind,X   ***** */ {0xEB, {o_add, m_indx, r_b, 4}},
  /* EC LDD ind,X    -**0- */ {0xEC, {o_ld16, m_indx, r_d, 5}},
  /* ED STD ind,X    -**0- */ {0xED, {o_st16, m_indx, r_d, 5}},
  /* EE LDX ind,X    -**0- */ {0xEE, {o_ld16, m_indx, r_x, 5}},
  /* EF STX ind,X    -**0- */ {0xEF, {o_st16, m_indx, r_x, 5}},
  /* F0 SUBB ext     -**** */ {0xF0, {o_sub, m_ext, r_b, 4}},
  /* F1 CMPB ext     -**** */ {0xF1, {o_cmp, m_ext, r_b, 4}},
  /* F2 SBCB ext     -**** */ {0xF2, {o_sbc, m_ext, r_b, 4}},
  /* F3 ADDD ext     -**** */ {0xF3, {o_addd, m_ext, r_d, 6}},
  /* F4 ANDB ext     -**0- */ {0xF4, {o_and, m_ext, r_b, 4}},
  /* F5 BITB ext     -**0- */ {0xF5, {o_bit, m_ext, r_b, 4}},
  /* F6 LDAB ext     -**0- */ {0xF6, {o_ld8, m_ext, r_b, 4}},
  /* F7 STAB ext     -**0- */ {0xF7, {o_st8, m_ext, r_b, 4}},
  /* F8 EORB ext     -**0- */ {0xF8, {o_eor, m_ext, r_b, 4}},
  /* F9 ADCB ext     ***** */ {0xF9, {o_adc, m_ext, r_b, 4}},
  /* FA ORAB ext     -**0- */ {0xFA, {o_ora, m_ext, r_b, 4}},
  /* FB ADDB ext     ***** */ {0xFB, {o_add, m_ext, r_b, 4}},
  /* FC LDD ext      -**0- */ {0xFC, {o_ld16, m_ext, r_d, 5}},
  /* FD STD ext      -**0- */ {0xFD, {o_st16, m_ext, r_d, 5}},
  /* FE LDX ext      -**0- */ {0xFE, {o_ld16, m_ext, r_x, 5}},
  /* FF STX ext      -**0- */ {0xFF, {o_st16, m_ext, r_x, 5}},
};

// After 0x18: IY takes the place of IX, both as index and as operand.
inline constexpr fila filas2[] = {
  /* 08 INY          --*-- */ {0x08, {o_inx, m_inh, r_y, 4}},
  /* 09 DEY          --*-- */ {0x09, {o_dex, m_inh, r_y, 4}},
  /* 1C BSET ind,Y   -**0- */ {0x1C, {o_bset, m_indy, r_no, 8}},
  /* 1D BCLR ind,Y   -**0- */ {0x1D, {o_bclr, m_indy, r_no, 8}},
  /* 1E BRSET ind,Y  ----- */ {0x1E, {o_brset, m_indy, r_no, 8}},
  /* 1F BRCLR ind,Y  ----- */ {0x1F, {o_brclr, m_indy, r_no, 8}},
  /* 30 TSY          ----- */ {0x30, {o_tsx, m_inh, r_y, 4}},
  /* 35 TYS          ----- */ {0x35, {o_txs, m_inh, r_y, 4}},
  /* 38 PULY         ----- */ {0x38, {o_pul, m_inh, r_y, 6}},
  /* 3A ABY          ----- */ {0x3A, {o_abx, m_inh, r_y, 4}},
  /* 3C PSHY         ----- */ {0x3C, {o_psh, m_inh, r_y, 5}},
  /* 60 NEG ind,Y    -**** */ {0x60, {o_neg, m_indy, r_no, 7}},
  /* 63 COM ind,Y    -**01 */ {0x63, {o_com, m_indy, r_no, 7}},
  /* 64 LSR ind,Y    -0*** */ {0x64, {o_lsr, m_indy, r_no, 7}},
  /* 66 ROR ind,Y    -**** */ {0x66, {o_ror, m_indy, r_no, 7}},
  /* 67 ASR ind,Y    -**** */ {0x67, {o_asr, m_indy, r_no, 7}},
  /* 68 ASL ind,Y    -**** */ {0x68, {o_asl, m_indy, r_no, 7}},
  /* 69 ROL ind,Y    -**** */ {0x69, {o_rol, m_indy, r_no, 7}},
  /* 6A DEC ind,Y    -***- */ {0x6A, {o_dec, m_indy, r_no, 7}},
  /* 6C INC ind,Y    -***- */ {0x6C, {o_inc, m_indy, r_no, 7}},
  /* 6D TST ind,Y    -**00 */ {0x6D, {o_tst, m_indy, r_no, 7}},
  /* 6E JMP ind,Y    ----- */ {0x6E, {o_jmp, m_indy, r_no, 4}},
  /* 6F CLR ind,Y    -0100 */ {0x6F, {o_clr, m_indy, r_no, 7}},
  /* 8C CPY imm      -**** */ {0x8C, {o_cp16, m_imm16, r_y, 5}},
  /* 8F XGDY         ----- */ {0x8F, {o_xgdx, m_inh, r_y, 4}},
  /* 9C CPY dir      -**** */ {0x9C, {o_cp16, m_dir, r_y, 6}},
  /* A0 SUBA ind,Y   -**** */ {0xA0, {o_sub, m_indy, r_a, 5}},
  /* A1 CMPA ind,Y   -**** */ {0xA1, {o_cmp, m_indy, r_a, 5}},
  /* A2 SBCA ind,Y   -**** */ {0xA2, {o_sbc, m_indy, r_a, 5}},
  /* A3 SUBD ind,Y   -**** */ {0xA3, {o_subd, m_indy, r_d, 7}},
  /* A4 ANDA ind,Y   -**0- */ {0xA4, {o_and, m_indy, r_a, 5}},
  /* A5 BITA ind,Y   -**0- */ {0xA5, {o_bit, m_indy, r_a, 5}},
  /* A6 LDAA ind,Y   -**0- */ {0xA6, {o_ld8, m_indy, r_a, 5}},
  /* A7 STAA ind,Y   -**0- */ {0xA7, {o_st8, m_indy, r_a, 5}},
  /* A8 EORA ind,Y   -**0- */ {0xA8, {o_eor, m_indy, r_a, 5}},
  /* A9 ADCA ind,Y   ***** */ {0xA9, {o_adc, m_indy, r_a, 5}},
  /* AA ORAA ind,Y   -**0- */ {0xAA, {o_ora, m_indy, r_a, 5}},
  /* AB ADDA ind,Y   ***** */ {0xAB, {o_add, m_indy, r_a, 5}},
  /* AC CPY ind,Y    -**** */ {0xAC, {o_cp16, m_indy, r_y, 7}},
  /* AD JSR ind,Y    ----- */ {0xAD, {o_jsr, m_indy, r_no, 7}},
  /* AE LDS ind,Y    -**0- */ {0xAE, {o_ld16, m_indy, r_s, 6}},
  /* AF STS ind,Y    -**0- */ {0xAF, {o_st16, m_indy, r_s, 6}},
  /* BC CPY ext      -**** */ {0xBC, {o_cp16, m_ext, r_y, 7}},
  /* CE LDY imm      -**0- */ {0xCE, {o_ld16, m_imm16, r_y, 4}},
  /* DE LDY dir      -**0- */ {0xDE, {o_ld16, m_dir, r_y, 5}},
  /* DF STY dir      -**0- */ {0xDF, {o_st16, m_dir, r_y, 5}},
  /* E0 SUBB ind,Y   -**** */ {0xE0, {o_sub, m_indy, r_b, 5}},
  /* E1 CMPB ind,Y   -**** */ {0xE1, {o_cmp, m_indy, r_b, 5}},
  /* E2 SBCB ind,Y   -**** */ {0xE2, {o_sbc, m_indy, r_b, 5}},
  /* E3 ADDD ind,Y   -**** */ {0xE3, {o_addd, m_indy, r_d, 7}},
  /* E4 ANDB ind,Y   -**0- */ {0xE4, {o_and, m_indy, r_b, 5}},
  /* E5 BITB ind,Y   -**0- */ {0xE5, {o_bit, m_indy, r_b, 5}},
  /* E6 LDAB ind,Y   -**0- */ {0xE6, {o_ld8, m_indy, r_b, 5}},
  /* E7 STAB ind,Y   -**0- */ {0xE7, {o_st8, m_indy, r_b, 5}},
  /* E8 EORB ind,Y   -**0- */ {0xE8, {o_eor, m_indy, r_b, 5}},
  /* E9 ADCB ind,Y   ***** */ {0xE9, {o_adc, m_indy, r_b, 5}},
  /* EA ORAB ind,Y   -**0- */ {0xEA, {o_ora, m_indy, r_b, 5}},
  /* EB ADDB ind,Y   ***** */ {0xEB, {o_add, m_indy, r_b, 5}},
  /* EC LDD ind,Y    -**0- */ {0xEC, {o_ld16, m_indy, r_d, 6}},
  /* ED STD ind,Y    -**0- */ {0xED, {o_st16, m_indy, r_d, 6}},
  /* EE LDY ind,Y    -**0- */ {0xEE, {o_ld16, m_indy, r_y, 6}},
  /* EF STY ind,Y    -**0- */ {0xEF, {o_st16, m_indy, r_y, 6}},
  /* FE LDY ext      -**0- */ {0xFE, {o_ld16, m_ext, r_y, 6}},
  /* FF STY ext      -**0- */ {0xFF, {o_st16, m_ext, r_y, 6}},
};

// After 0x1A: CPD, and the IY operations that index with IX.
inline constexpr fila filas3[] = {
  /* 83 CPD imm      -**** */ {0x83, {o_cp16, m_imm16, r_d, 5}},
  /* 93 CPD dir      -**** */ {0x93, {o_cp16, m_dir, r_d, 6}},
  /* A3 CPD ind,X    -**** */ {0xA3, {o_cp16, m_indx, r_d, 7}},
  /* AC CPY ind,X    -**** */ {0xAC, {o_cp16, m_indx, r_y, 7}},
  /* B3 CPD ext      -**** */ {0xB3, {o_cp16, m_ext, r_d, 7}},
  /* EE LDY ind,X    -**0- */ {0xEE, {o_ld16, m_indx, r_y, 6}},
  /* EF STY ind,X    -**0- */ {0xEF, {o_st16, m_indx, r_y, 6}},
};

// After 0xCD: the IX operations that index with IY, and CPD ind,Y.
inline constexpr fila filas4[] = {
  /* A3 CPD ind,Y    -**** */ {0xA3, {o_cp16, m_indy, r_d, 7}},
  /* AC CPX ind,Y    -**** */ {0xAC, {o_cp16, m_indy, r_x, 7}},
  /* EE LDX ind,Y    -**0- */ {0xEE, {o_ld16, m_indy, r_x, 6}},
  /* EF STX ind,Y    -**0- */ {0xEF, {o_st16, m_indy, r_x, 6}},
};

// An illegal opcode costs the trap's 14 cycles, plus the prefix when it came after one.
inline constexpr std::uint8_t ciclos_trampa = 14;

}  // namespace tablas_6811

// Page 1 holds the unprefixed opcodes; pages 2, 3 and 4 follow the prefixes 0x18, 0x1A, 0xCD.
// Constant expressions, so that the core builds one handler per opcode from them.
inline constexpr pagina pagina1 = tablas_6811::construir(tablas_6811::filas1, tablas_6811::ciclos_trampa);
inline constexpr pagina pagina2 = tablas_6811::construir(tablas_6811::filas2, tablas_6811::ciclos_trampa + 1);
inline constexpr pagina pagina3 = tablas_6811::construir(tablas_6811::filas3, tablas_6811::ciclos_trampa + 1);
inline constexpr pagina pagina4 = tablas_6811::construir(tablas_6811::filas4, tablas_6811::ciclos_trampa + 1);
