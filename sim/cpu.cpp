// 68HC11 core: fetch, decode through the page tables, execute, count E cycles.
// Every byte, instruction bytes included, goes through the bus, so that the
// register block sees exactly the reads and writes the program makes.
#include "sim/cpu.h"

#include "sim/cpu_tablas.h"

namespace {

constexpr std::uint16_t vector_xirq = 0x34;
constexpr std::uint16_t vector_swi = 0x36;
constexpr std::uint16_t vector_ilegal = 0x38;

// Interrupt entry: nine bytes stacked, the vector fetched; after WAI the
// registers are already on the stack and only the vector remains.
constexpr int ciclos_interrupcion = 12;
constexpr int ciclos_interrupcion_tras_wai = 3;

inline std::uint8_t leer(cpu6811& c, std::uint16_t dir) { return c.bus.leer(c.bus.ctx, dir); }
inline void escribir(cpu6811& c, std::uint16_t dir, std::uint8_t v) {
  c.bus.escribir(c.bus.ctx, dir, v);
}
inline std::uint16_t leer16(cpu6811& c, std::uint16_t dir) {
  std::uint8_t alto = leer(c, dir);
  return static_cast<std::uint16_t>(alto << 8 | leer(c, static_cast<std::uint16_t>(dir + 1)));
}
inline void escribir16(cpu6811& c, std::uint16_t dir, std::uint16_t v) {
  escribir(c, dir, static_cast<std::uint8_t>(v >> 8));
  escribir(c, static_cast<std::uint16_t>(dir + 1), static_cast<std::uint8_t>(v));
}
inline std::uint8_t siguiente(cpu6811& c) { return leer(c, c.pc++); }

// The stack grows down; a push stores at SP and then decrements it.
inline void empujar(cpu6811& c, std::uint8_t v) { escribir(c, c.sp--, v); }
inline std::uint8_t sacar(cpu6811& c) { return leer(c, ++c.sp); }
inline void empujar16(cpu6811& c, std::uint16_t v) {
  empujar(c, static_cast<std::uint8_t>(v));
  empujar(c, static_cast<std::uint8_t>(v >> 8));
}
inline std::uint16_t sacar16(cpu6811& c) {
  std::uint8_t alto = sacar(c);
  return static_cast<std::uint16_t>(alto << 8 | sacar(c));
}

// PCL, PCH, IYL, IYH, IXL, IXH, A, B, CCR, from high memory to low.
void apilar_todo(cpu6811& c) {
  empujar16(c, c.pc);
  empujar16(c, c.y);
  empujar16(c, c.x);
  empujar(c, c.a);
  empujar(c, c.b);
  empujar(c, c.ccr);
}

// Software may clear X (TAP, RTI) but never set it.
inline void poner_ccr(cpu6811& c, std::uint8_t v) {
  c.ccr = static_cast<std::uint8_t>((v & ~ccr_x) | (v & c.ccr & ccr_x));
}

inline void bandera(cpu6811& c, std::uint8_t b, bool activa) {
  c.ccr = static_cast<std::uint8_t>(activa ? (c.ccr | b) : (c.ccr & ~b));
}
inline void nz8(cpu6811& c, std::uint8_t r) {
  c.ccr = static_cast<std::uint8_t>((c.ccr & ~(ccr_n | ccr_z)) | ((r & 0x80) ? ccr_n : 0) |
                                    (r == 0 ? ccr_z : 0));
}
inline void nz16(cpu6811& c, std::uint16_t r) {
  c.ccr = static_cast<std::uint8_t>((c.ccr & ~(ccr_n | ccr_z)) | ((r & 0x8000) ? ccr_n : 0) |
                                    (r == 0 ? ccr_z : 0));
}
// Loads, stores and logic: N and Z from the result, V cleared.
inline void logico8(cpu6811& c, std::uint8_t r) {
  nz8(c, r);
  bandera(c, ccr_v, false);
}
inline void logico16(cpu6811& c, std::uint16_t r) {
  nz16(c, r);
  bandera(c, ccr_v, false);
}

std::uint8_t suma8(cpu6811& c, std::uint8_t a, std::uint8_t b, int acarreo) {
  auto r = static_cast<std::uint8_t>(a + b + acarreo);
  unsigned lleva = (a & b) | (b & ~r) | (~r & a);
  nz8(c, r);
  bandera(c, ccr_h, lleva & 0x08);
  bandera(c, ccr_c, lleva & 0x80);
  bandera(c, ccr_v, ((a & b & ~r) | (~a & ~b & r)) & 0x80);
  return r;
}

// H is left alone by subtraction.
std::uint8_t resta8(cpu6811& c, std::uint8_t a, std::uint8_t b, int prestamo) {
  auto r = static_cast<std::uint8_t>(a - b - prestamo);
  nz8(c, r);
  bandera(c, ccr_c, ((~a & b) | (b & r) | (r & ~a)) & 0x80);
  bandera(c, ccr_v, ((a & ~b & ~r) | (~a & b & r)) & 0x80);
  return r;
}

std::uint16_t suma16(cpu6811& c, std::uint16_t a, std::uint16_t b) {
  auto r = static_cast<std::uint16_t>(a + b);
  nz16(c, r);
  bandera(c, ccr_c, ((a & b) | (b & ~r) | (~r & a)) & 0x8000);
  bandera(c, ccr_v, ((a & b & ~r) | (~a & ~b & r)) & 0x8000);
  return r;
}

std::uint16_t resta16(cpu6811& c, std::uint16_t a, std::uint16_t b) {
  auto r = static_cast<std::uint16_t>(a - b);
  nz16(c, r);
  bandera(c, ccr_c, ((~a & b) | (b & r) | (r & ~a)) & 0x8000);
  bandera(c, ccr_v, ((a & ~b & ~r) | (~a & b & r)) & 0x8000);
  return r;
}

// Shifts and rotates: C from the bit shifted out, V = N xor C.
inline std::uint8_t desplazado(cpu6811& c, std::uint8_t r, bool sale) {
  nz8(c, r);
  bandera(c, ccr_c, sale);
  bandera(c, ccr_v, ((r & 0x80) != 0) != sale);
  return r;
}

std::uint8_t unaria(cpu6811& c, operacion op, std::uint8_t v) {
  const int acarreo = c.ccr & ccr_c;
  switch (op) {
    case o_neg: {
      auto r = static_cast<std::uint8_t>(-v);
      nz8(c, r);
      bandera(c, ccr_v, r == 0x80);
      bandera(c, ccr_c, r != 0);
      return r;
    }
    case o_com: {
      auto r = static_cast<std::uint8_t>(~v);
      logico8(c, r);
      bandera(c, ccr_c, true);
      return r;
    }
    case o_lsr: return desplazado(c, static_cast<std::uint8_t>(v >> 1), v & 1);
    case o_ror: return desplazado(c, static_cast<std::uint8_t>(v >> 1 | acarreo << 7), v & 1);
    case o_asr: return desplazado(c, static_cast<std::uint8_t>(v >> 1 | (v & 0x80)), v & 1);
    case o_asl: return desplazado(c, static_cast<std::uint8_t>(v << 1), v & 0x80);
    case o_rol: return desplazado(c, static_cast<std::uint8_t>(v << 1 | acarreo), v & 0x80);
    case o_dec: {
      auto r = static_cast<std::uint8_t>(v - 1);
      nz8(c, r);
      bandera(c, ccr_v, v == 0x80);
      return r;
    }
    case o_inc: {
      auto r = static_cast<std::uint8_t>(v + 1);
      nz8(c, r);
      bandera(c, ccr_v, v == 0x7F);
      return r;
    }
    case o_tst:
      logico8(c, v);
      bandera(c, ccr_c, false);
      return v;
    default:  // o_clr
      c.ccr = static_cast<std::uint8_t>((c.ccr & ~(ccr_n | ccr_v | ccr_c)) | ccr_z);
      return 0;
  }
}

void daa(cpu6811& c) {
  const unsigned bajo = c.a & 0x0F, alto = c.a >> 4;
  unsigned ajuste = 0;
  if ((c.ccr & ccr_h) || bajo > 9) ajuste |= 0x06;
  if ((c.ccr & ccr_c) || alto > 9 || (alto > 8 && bajo > 9)) ajuste |= 0x60;
  c.a = static_cast<std::uint8_t>(c.a + ajuste);
  nz8(c, c.a);
  // V is undefined after DAA; it is left as it was.
  if (ajuste & 0x60) bandera(c, ccr_c, true);
}

void idiv(cpu6811& c) {
  const std::uint16_t d = cpu_d(c);
  bandera(c, ccr_v, false);
  if (c.x == 0) {
    // Quotient $FFFF; the remainder is undefined on the chip and D is left as it was.
    c.x = 0xFFFF;
    bandera(c, ccr_c, true);
    bandera(c, ccr_z, false);
    return;
  }
  const std::uint16_t q = d / c.x, r = d % c.x;
  c.x = q;
  c.a = static_cast<std::uint8_t>(r >> 8);
  c.b = static_cast<std::uint8_t>(r);
  bandera(c, ccr_z, q == 0);
  bandera(c, ccr_c, false);
}

// D:0000 / X, a fraction; it overflows when the divisor is not above D.
void fdiv(cpu6811& c) {
  const std::uint16_t d = cpu_d(c);
  bandera(c, ccr_c, c.x == 0);
  if (c.x <= d) {
    c.x = 0xFFFF;
    bandera(c, ccr_v, true);
    bandera(c, ccr_z, false);
    return;
  }
  const std::uint32_t n = static_cast<std::uint32_t>(d) << 16;
  const auto q = static_cast<std::uint16_t>(n / c.x), r = static_cast<std::uint16_t>(n % c.x);
  c.x = q;
  c.a = static_cast<std::uint8_t>(r >> 8);
  c.b = static_cast<std::uint8_t>(r);
  bandera(c, ccr_v, false);
  bandera(c, ccr_z, q == 0);
}

inline std::uint8_t& reg8(cpu6811& c, registro r) { return r == r_a ? c.a : c.b; }

inline std::uint16_t reg16(const cpu6811& c, registro r) {
  switch (r) {
    case r_d: return cpu_d(c);
    case r_x: return c.x;
    case r_y: return c.y;
    default: return c.sp;
  }
}
inline void poner16(cpu6811& c, registro r, std::uint16_t v) {
  switch (r) {
    case r_d:
      c.a = static_cast<std::uint8_t>(v >> 8);
      c.b = static_cast<std::uint8_t>(v);
      break;
    case r_x: c.x = v; break;
    case r_y: c.y = v; break;
    default: c.sp = v; break;
  }
}
inline std::uint16_t& indice(cpu6811& c, registro r) { return r == r_y ? c.y : c.x; }

bool condicion(const cpu6811& c, operacion op) {
  const bool C = c.ccr & ccr_c, Z = c.ccr & ccr_z, N = c.ccr & ccr_n, V = c.ccr & ccr_v;
  switch (op) {
    case o_bra: return true;
    case o_brn: return false;
    case o_bhi: return !(C || Z);
    case o_bls: return C || Z;
    case o_bcc: return !C;
    case o_bcs: return C;
    case o_bne: return !Z;
    case o_beq: return Z;
    case o_bvc: return !V;
    case o_bvs: return V;
    case o_bpl: return !N;
    case o_bmi: return N;
    case o_bge: return N == V;
    case o_blt: return N != V;
    case o_bgt: return !Z && N == V;
    default: return Z || N != V;  // o_ble
  }
}

inline void saltar_relativo(cpu6811& c, std::uint8_t desp) {
  c.pc = static_cast<std::uint16_t>(c.pc + static_cast<std::int8_t>(desp));
}

void trampa(cpu6811& c, std::uint16_t inicio) {
  // The stacked address is that of the first byte of the illegal opcode, prefix included.
  c.pc = inicio;
  apilar_todo(c);
  bandera(c, ccr_i, true);
  c.pc = leer16(c, static_cast<std::uint16_t>(c.vectores + vector_ilegal));
  ++c.ilegales;
}

}  // namespace

void cpu_reset(cpu6811& c, std::uint16_t pc) {
  // A, B, X, Y and SP are undefined after a reset on the chip; zero keeps runs repeatable.
  c.a = c.b = 0;
  c.x = c.y = c.sp = 0;
  c.pc = pc;
  c.ccr = ccr_s | ccr_x | ccr_i;
  c.ciclos = 0;
  c.estado = estado_cpu::ejecutando;
  c.ilegales = 0;
}

int cpu_paso(cpu6811& c) {
  if (c.estado != estado_cpu::ejecutando) {
    c.ciclos += 1;
    return 1;
  }
  const std::uint16_t inicio = c.pc;
  const instruccion* in = &pagina1[siguiente(c)];
  switch (in->op) {
    case o_pagina2: in = &pagina2[siguiente(c)]; break;
    case o_pagina3: in = &pagina3[siguiente(c)]; break;
    case o_pagina4: in = &pagina4[siguiente(c)]; break;
    default: break;
  }

  std::uint16_t ea = 0;
  switch (in->m) {
    case m_inh:
    case m_rel: break;
    case m_imm8: ea = c.pc++; break;
    case m_imm16: ea = c.pc; c.pc = static_cast<std::uint16_t>(c.pc + 2); break;
    case m_dir: ea = siguiente(c); break;
    case m_ext: {
      std::uint8_t alto = siguiente(c);
      ea = static_cast<std::uint16_t>(alto << 8 | siguiente(c));
      break;
    }
    case m_indx: ea = static_cast<std::uint16_t>(c.x + siguiente(c)); break;
    case m_indy: ea = static_cast<std::uint16_t>(c.y + siguiente(c)); break;
  }

  const registro r = in->r;
  switch (in->op) {
    case o_ilegal:
    case o_pagina2:
    case o_pagina3:
    case o_pagina4: trampa(c, inicio); break;

    case o_nop: break;
    case o_idiv: idiv(c); break;
    case o_fdiv: fdiv(c); break;
    case o_lsrd: {
      const std::uint16_t d = cpu_d(c);
      const auto v = static_cast<std::uint16_t>(d >> 1);
      poner16(c, r_d, v);
      nz16(c, v);
      bandera(c, ccr_c, d & 1);
      bandera(c, ccr_v, d & 1);  // N is 0, so V = C
      break;
    }
    case o_asld: {
      const std::uint16_t d = cpu_d(c);
      const auto v = static_cast<std::uint16_t>(d << 1);
      poner16(c, r_d, v);
      nz16(c, v);
      bandera(c, ccr_c, d & 0x8000);
      bandera(c, ccr_v, ((v & 0x8000) != 0) != ((d & 0x8000) != 0));
      break;
    }
    case o_tap: poner_ccr(c, c.a); break;
    case o_tpa: c.a = c.ccr; break;
    case o_inx: {
      std::uint16_t& i = indice(c, r);
      ++i;
      bandera(c, ccr_z, i == 0);
      break;
    }
    case o_dex: {
      std::uint16_t& i = indice(c, r);
      --i;
      bandera(c, ccr_z, i == 0);
      break;
    }
    case o_clv: bandera(c, ccr_v, false); break;
    case o_sev: bandera(c, ccr_v, true); break;
    case o_clc: bandera(c, ccr_c, false); break;
    case o_sec: bandera(c, ccr_c, true); break;
    case o_cli: bandera(c, ccr_i, false); break;
    case o_sei: bandera(c, ccr_i, true); break;
    case o_sba: c.a = resta8(c, c.a, c.b, 0); break;
    case o_cba: resta8(c, c.a, c.b, 0); break;
    case o_tab: c.b = c.a; logico8(c, c.b); break;
    case o_tba: c.a = c.b; logico8(c, c.a); break;
    case o_daa: daa(c); break;
    case o_aba: c.a = suma8(c, c.a, c.b, 0); break;
    case o_tsx: indice(c, r) = static_cast<std::uint16_t>(c.sp + 1); break;
    case o_txs: c.sp = static_cast<std::uint16_t>(indice(c, r) - 1); break;
    case o_ins: ++c.sp; break;
    case o_des: --c.sp; break;
    case o_psh:
      if (r == r_a || r == r_b) empujar(c, reg8(c, r));
      else empujar16(c, indice(c, r));
      break;
    case o_pul:
      if (r == r_a || r == r_b) reg8(c, r) = sacar(c);
      else indice(c, r) = sacar16(c);
      break;
    case o_rts: c.pc = sacar16(c); break;
    case o_abx: indice(c, r) = static_cast<std::uint16_t>(indice(c, r) + c.b); break;
    case o_rti: {
      poner_ccr(c, sacar(c));
      c.b = sacar(c);
      c.a = sacar(c);
      c.x = sacar16(c);
      c.y = sacar16(c);
      c.pc = sacar16(c);
      break;
    }
    case o_mul: {
      const auto d = static_cast<std::uint16_t>(c.a * c.b);
      poner16(c, r_d, d);
      bandera(c, ccr_c, d & 0x80);  // lets ADCA #0 round the high byte
      break;
    }
    case o_wai:
      apilar_todo(c);
      c.estado = estado_cpu::esperando;
      break;
    case o_swi:
      apilar_todo(c);
      bandera(c, ccr_i, true);
      c.pc = leer16(c, static_cast<std::uint16_t>(c.vectores + vector_swi));
      break;
    case o_xgdx: {
      const std::uint16_t d = cpu_d(c);
      poner16(c, r_d, indice(c, r));
      indice(c, r) = d;
      break;
    }
    case o_stop:
      // With S set, STOP is a NOP.
      if (!(c.ccr & ccr_s)) c.estado = estado_cpu::parado;
      break;

    case o_neg:
    case o_com:
    case o_lsr:
    case o_ror:
    case o_asr:
    case o_asl:
    case o_rol:
    case o_dec:
    case o_inc:
      if (in->m == m_inh) reg8(c, r) = unaria(c, in->op, reg8(c, r));
      else escribir(c, ea, unaria(c, in->op, leer(c, ea)));
      break;
    case o_tst:
      unaria(c, o_tst, in->m == m_inh ? reg8(c, r) : leer(c, ea));
      break;
    case o_clr:
      if (in->m == m_inh) reg8(c, r) = unaria(c, o_clr, 0);
      else escribir(c, ea, unaria(c, o_clr, 0));
      break;
    case o_jmp: c.pc = ea; break;
    case o_jsr:
      empujar16(c, c.pc);
      c.pc = ea;
      break;

    case o_bset:
    case o_bclr: {
      const std::uint8_t mascara = siguiente(c);
      const std::uint8_t v = leer(c, ea);
      const auto nuevo =
          static_cast<std::uint8_t>(in->op == o_bset ? (v | mascara) : (v & ~mascara));
      logico8(c, nuevo);
      escribir(c, ea, nuevo);
      break;
    }
    case o_brset:
    case o_brclr: {
      const std::uint8_t mascara = siguiente(c);
      const std::uint8_t desp = siguiente(c);
      const std::uint8_t v = leer(c, ea);
      const bool salta = in->op == o_brset ? (~v & mascara) == 0 : (v & mascara) == 0;
      if (salta) saltar_relativo(c, desp);
      break;
    }

    case o_bsr: {
      const std::uint8_t desp = siguiente(c);
      empujar16(c, c.pc);
      saltar_relativo(c, desp);
      break;
    }
    case o_bra:
    case o_brn:
    case o_bhi:
    case o_bls:
    case o_bcc:
    case o_bcs:
    case o_bne:
    case o_beq:
    case o_bvc:
    case o_bvs:
    case o_bpl:
    case o_bmi:
    case o_bge:
    case o_blt:
    case o_bgt:
    case o_ble: {
      const std::uint8_t desp = siguiente(c);
      if (condicion(c, in->op)) saltar_relativo(c, desp);
      break;
    }

    case o_sub: reg8(c, r) = resta8(c, reg8(c, r), leer(c, ea), 0); break;
    case o_cmp: resta8(c, reg8(c, r), leer(c, ea), 0); break;
    case o_sbc: reg8(c, r) = resta8(c, reg8(c, r), leer(c, ea), c.ccr & ccr_c); break;
    case o_and: reg8(c, r) &= leer(c, ea); logico8(c, reg8(c, r)); break;
    case o_bit: logico8(c, reg8(c, r) & leer(c, ea)); break;
    case o_ld8: reg8(c, r) = leer(c, ea); logico8(c, reg8(c, r)); break;
    case o_st8: escribir(c, ea, reg8(c, r)); logico8(c, reg8(c, r)); break;
    case o_eor: reg8(c, r) ^= leer(c, ea); logico8(c, reg8(c, r)); break;
    case o_adc: reg8(c, r) = suma8(c, reg8(c, r), leer(c, ea), c.ccr & ccr_c); break;
    case o_ora: reg8(c, r) |= leer(c, ea); logico8(c, reg8(c, r)); break;
    case o_add: reg8(c, r) = suma8(c, reg8(c, r), leer(c, ea), 0); break;

    case o_subd: poner16(c, r_d, resta16(c, cpu_d(c), leer16(c, ea))); break;
    case o_addd: poner16(c, r_d, suma16(c, cpu_d(c), leer16(c, ea))); break;
    case o_cp16: resta16(c, reg16(c, r), leer16(c, ea)); break;
    case o_ld16: {
      const std::uint16_t v = leer16(c, ea);
      poner16(c, r, v);
      logico16(c, v);
      break;
    }
    case o_st16: {
      const std::uint16_t v = reg16(c, r);
      escribir16(c, ea, v);
      logico16(c, v);
      break;
    }
  }
  c.ciclos += in->ciclos;
  return in->ciclos;
}

int cpu_interrumpir(cpu6811& c, std::uint16_t desplazamiento, bool enmascarable) {
  const bool xirq = desplazamiento == vector_xirq;
  const std::uint8_t mascara = xirq ? ccr_x : ccr_i;
  if (enmascarable && (c.ccr & mascara)) {
    // A masked XIRQ still restarts the clocks after STOP: execution goes on after the STOP.
    if (xirq && c.estado == estado_cpu::parado) c.estado = estado_cpu::ejecutando;
    return 0;
  }
  int ciclos = ciclos_interrupcion_tras_wai;
  if (c.estado != estado_cpu::esperando) {
    apilar_todo(c);
    ciclos = ciclos_interrupcion;
  }
  c.ccr |= ccr_i;
  if (xirq) c.ccr |= ccr_x;
  c.pc = leer16(c, static_cast<std::uint16_t>(c.vectores + desplazamiento));
  c.estado = estado_cpu::ejecutando;
  c.ciclos += static_cast<std::uint64_t>(ciclos);
  return 1;
}
