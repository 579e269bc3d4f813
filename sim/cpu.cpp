// 68HC11 core: the opcode fetched through the page prefixes, then one handler per
// opcode, built at compile time from the opcode tables with its addressing mode and
// register fixed, computes the effective address and executes. Every byte,
// instruction bytes included, goes through the bus, so that the register block sees
// exactly the reads and writes the program makes, each in its own E cycle.
#include "sim/cpu.h"

#include "sim/cpu_tablas.h"

namespace {

// The fixed path of every instruction is a handful of these small steps: they are
// inlined into each opcode's handler, whatever the compiler's weighing of so many.
#if defined(__GNUC__)
#define EN_LINEA [[gnu::always_inline]] inline
#else
#define EN_LINEA inline
#endif

constexpr std::uint16_t vector_xirq = 0x34;
constexpr std::uint16_t vector_swi = 0x36;
constexpr std::uint16_t vector_ilegal = 0x38;

// Interrupt entry, as SWI: twelve cycles to stack the nine bytes, two to fetch the
// vector. WAI stacks ahead, so that waking from it costs the fetch alone.
constexpr int ciclos_apilado = 12;
constexpr int ciclos_vector = 2;
constexpr int ciclos_interrupcion = ciclos_apilado + ciclos_vector;

// The bus: a byte of a page of plain memory directly, any other through the bus's
// call, telling it the E cycle `fase` of the instruction in which the access falls.
// The calls are kept out of the handlers' way: most bytes are plain memory.
#if defined(__GNUC__)
#define FUERA_DE_LINEA [[gnu::noinline, gnu::cold]]
#else
#define FUERA_DE_LINEA
#endif
FUERA_DE_LINEA std::uint8_t leer_por_el_bus(cpu6811& c, std::uint16_t dir, int fase) {
  c.fase = static_cast<std::uint8_t>(fase);
  return c.bus.leer(c.bus.ctx, dir);
}
FUERA_DE_LINEA void escribir_por_el_bus(cpu6811& c, std::uint16_t dir, std::uint8_t v, int fase) {
  c.fase = static_cast<std::uint8_t>(fase);
  c.bus.escribir(c.bus.ctx, dir, v);
}
EN_LINEA std::uint8_t leer(cpu6811& c, std::uint16_t dir, int fase) {
  if (const std::uint8_t* m = c.bus.directo_leer[dir >> 8]) [[likely]]
    return m[dir & 0xFF];
  return leer_por_el_bus(c, dir, fase);
}
EN_LINEA void escribir(cpu6811& c, std::uint16_t dir, std::uint8_t v, int fase) {
  if (std::uint8_t* m = c.bus.directo_escribir[dir >> 8]) [[likely]] {
    m[dir & 0xFF] = v;
    return;
  }
  escribir_por_el_bus(c, dir, v, fase);
}
// A 16-bit operand takes two consecutive cycles, high byte first.
EN_LINEA std::uint16_t leer16(cpu6811& c, std::uint16_t dir, int fase) {
  std::uint8_t alto = leer(c, dir, fase);
  return static_cast<std::uint16_t>(alto << 8 | leer(c, static_cast<std::uint16_t>(dir + 1), fase + 1));
}
EN_LINEA void escribir16(cpu6811& c, std::uint16_t dir, std::uint16_t v, int fase) {
  escribir(c, dir, static_cast<std::uint8_t>(v >> 8), fase);
  escribir(c, static_cast<std::uint16_t>(dir + 1), static_cast<std::uint8_t>(v), fase + 1);
}
EN_LINEA std::uint8_t siguiente(cpu6811& c, int fase) { return leer(c, c.pc++, fase); }

// The stack grows down; a push stores at SP and then decrements it. A 16-bit push
// stores the low byte first.
EN_LINEA void empujar(cpu6811& c, std::uint8_t v, int fase) { escribir(c, c.sp--, v, fase); }
EN_LINEA std::uint8_t sacar(cpu6811& c, int fase) { return leer(c, ++c.sp, fase); }
EN_LINEA void empujar16(cpu6811& c, std::uint16_t v, int fase) {
  empujar(c, static_cast<std::uint8_t>(v), fase);
  empujar(c, static_cast<std::uint8_t>(v >> 8), fase + 1);
}
EN_LINEA std::uint16_t sacar16(cpu6811& c, int fase) {
  std::uint8_t alto = sacar(c, fase);
  return static_cast<std::uint16_t>(alto << 8 | sacar(c, fase + 1));
}

// PCL, PCH, IYL, IYH, IXL, IXH, A, B, CCR, from high memory to low, in the cycles
// 2 to 10 of the entry.
void apilar_todo(cpu6811& c) {
  empujar16(c, c.pc, 2);
  empujar16(c, c.y, 4);
  empujar16(c, c.x, 6);
  empujar(c, c.a, 8);
  empujar(c, c.b, 9);
  empujar(c, c.ccr, 10);
}

// The vector's two bytes, in the last two cycles of the entry.
EN_LINEA std::uint16_t leer_vector(cpu6811& c, std::uint16_t desplazamiento) {
  return leer16(c, static_cast<std::uint16_t>(c.vectores + desplazamiento), ciclos_apilado);
}

// Software may clear X (TAP, RTI) but never set it.
EN_LINEA void poner_ccr(cpu6811& c, std::uint8_t v) {
  c.ccr = static_cast<std::uint8_t>((v & ~ccr_x) | (v & c.ccr & ccr_x));
}

EN_LINEA void bandera(cpu6811& c, std::uint8_t b, bool activa) {
  c.ccr = static_cast<std::uint8_t>(activa ? (c.ccr | b) : (c.ccr & ~b));
}
EN_LINEA void nz8(cpu6811& c, std::uint8_t r) {
  c.ccr = static_cast<std::uint8_t>((c.ccr & ~(ccr_n | ccr_z)) | ((r & 0x80) ? ccr_n : 0) |
                                    (r == 0 ? ccr_z : 0));
}
EN_LINEA void nz16(cpu6811& c, std::uint16_t r) {
  c.ccr = static_cast<std::uint8_t>((c.ccr & ~(ccr_n | ccr_z)) | ((r & 0x8000) ? ccr_n : 0) |
                                    (r == 0 ? ccr_z : 0));
}
// Loads, stores and logic: N and Z from the result, V cleared.
EN_LINEA void logico8(cpu6811& c, std::uint8_t r) {
  nz8(c, r);
  bandera(c, ccr_v, false);
}
EN_LINEA void logico16(cpu6811& c, std::uint16_t r) {
  nz16(c, r);
  bandera(c, ccr_v, false);
}

EN_LINEA std::uint8_t suma8(cpu6811& c, std::uint8_t a, std::uint8_t b, int acarreo) {
  auto r = static_cast<std::uint8_t>(a + b + acarreo);
  unsigned lleva = (a & b) | (b & ~r) | (~r & a);
  nz8(c, r);
  bandera(c, ccr_h, lleva & 0x08);
  bandera(c, ccr_c, lleva & 0x80);
  bandera(c, ccr_v, ((a & b & ~r) | (~a & ~b & r)) & 0x80);
  return r;
}

// H is left alone by subtraction.
EN_LINEA std::uint8_t resta8(cpu6811& c, std::uint8_t a, std::uint8_t b, int prestamo) {
  auto r = static_cast<std::uint8_t>(a - b - prestamo);
  nz8(c, r);
  bandera(c, ccr_c, ((~a & b) | (b & r) | (r & ~a)) & 0x80);
  bandera(c, ccr_v, ((a & ~b & ~r) | (~a & b & r)) & 0x80);
  return r;
}

EN_LINEA std::uint16_t suma16(cpu6811& c, std::uint16_t a, std::uint16_t b) {
  auto r = static_cast<std::uint16_t>(a + b);
  nz16(c, r);
  bandera(c, ccr_c, ((a & b) | (b & ~r) | (~r & a)) & 0x8000);
  bandera(c, ccr_v, ((a & b & ~r) | (~a & ~b & r)) & 0x8000);
  return r;
}

EN_LINEA std::uint16_t resta16(cpu6811& c, std::uint16_t a, std::uint16_t b) {
  auto r = static_cast<std::uint16_t>(a - b);
  nz16(c, r);
  bandera(c, ccr_c, ((~a & b) | (b & r) | (r & ~a)) & 0x8000);
  bandera(c, ccr_v, ((a & ~b & ~r) | (~a & b & r)) & 0x8000);
  return r;
}

// Shifts and rotates: C from the bit shifted out, V = N xor C.
EN_LINEA std::uint8_t desplazado(cpu6811& c, std::uint8_t r, bool sale) {
  nz8(c, r);
  bandera(c, ccr_c, sale);
  bandera(c, ccr_v, ((r & 0x80) != 0) != sale);
  return r;
}

EN_LINEA std::uint8_t unaria(cpu6811& c, operacion op, std::uint8_t v) {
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

EN_LINEA std::uint8_t& reg8(cpu6811& c, registro r) { return r == r_a ? c.a : c.b; }

EN_LINEA std::uint16_t reg16(const cpu6811& c, registro r) {
  switch (r) {
    case r_d: return cpu_d(c);
    case r_x: return c.x;
    case r_y: return c.y;
    default: return c.sp;
  }
}
EN_LINEA void poner16(cpu6811& c, registro r, std::uint16_t v) {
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
EN_LINEA std::uint16_t& indice(cpu6811& c, registro r) { return r == r_y ? c.y : c.x; }

EN_LINEA bool condicion(const cpu6811& c, operacion op) {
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

EN_LINEA void saltar_relativo(cpu6811& c, std::uint8_t desp) {
  c.pc = static_cast<std::uint16_t>(c.pc + static_cast<std::int8_t>(desp));
}

void trampa(cpu6811& c, std::uint16_t inicio) {
  // The stacked address is that of the first byte of the illegal opcode, prefix included.
  c.pc = inicio;
  apilar_todo(c);
  bandera(c, ccr_i, true);
  c.pc = leer_vector(c, vector_ilegal);
  ++c.ilegales;
}

// With I clear an interrupt may be taken at the next boundary: a run ends there.
EN_LINEA void se_desenmascara(cpu6811& c) {
  if (!(c.ccr & ccr_i)) cpu_parar(c);
}

// ---- Execution, one family of operations at a time. `I` is the table's row, `pre`
// 1 after a page prefix; `ea` the effective address, `a` the cycle of the operand's
// first access, as the cycle-by-cycle tables give it.

template <modo M, int pre>
constexpr int ciclo_operando = (M == m_imm8 || M == m_imm16) ? pre + 1 : M == m_dir ? pre + 2 : pre + 3;

// Inherent operations on registers, the stack and the mode of the core.
template <instruccion I, int pre>
EN_LINEA void inherente(cpu6811& c) {
  constexpr registro r = I.r;
  constexpr int ultimo = I.ciclos - 1;
  switch (I.op) {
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
    case o_tap:
      poner_ccr(c, c.a);
      se_desenmascara(c);
      break;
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
    case o_cli:
      bandera(c, ccr_i, false);
      se_desenmascara(c);
      break;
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
      if constexpr (r == r_a || r == r_b) empujar(c, reg8(c, r), ultimo);
      else empujar16(c, indice(c, r), ultimo - 1);
      break;
    case o_pul:
      if constexpr (r == r_a || r == r_b) reg8(c, r) = sacar(c, ultimo);
      else indice(c, r) = sacar16(c, ultimo - 1);
      break;
    case o_rts: c.pc = sacar16(c, ultimo - 1); break;
    case o_abx: indice(c, r) = static_cast<std::uint16_t>(indice(c, r) + c.b); break;
    case o_rti: {
      poner_ccr(c, sacar(c, 3));
      c.b = sacar(c, 4);
      c.a = sacar(c, 5);
      c.x = sacar16(c, 6);
      c.y = sacar16(c, 8);
      c.pc = sacar16(c, 10);
      se_desenmascara(c);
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
      cpu_parar(c);
      break;
    case o_swi:
      apilar_todo(c);
      bandera(c, ccr_i, true);
      c.pc = leer_vector(c, vector_swi);
      break;
    case o_xgdx: {
      const std::uint16_t d = cpu_d(c);
      poner16(c, r_d, indice(c, r));
      indice(c, r) = d;
      break;
    }
    case o_stop:
      // With S set, STOP is a NOP.
      if (!(c.ccr & ccr_s)) {
        c.estado = estado_cpu::parado;
        cpu_parar(c);
      }
      break;
    default: break;
  }
}

// Read-modify-write on A, B or a byte of memory: the byte is read in the operand's
// cycle and written back in the last one; JMP and JSR share the modes.
template <instruccion I, int pre>
EN_LINEA void unaria_o_salto(cpu6811& c, std::uint16_t ea) {
  constexpr registro r = I.r;
  constexpr int a = ciclo_operando<I.m, pre>;
  constexpr int ultimo = I.ciclos - 1;
  if constexpr (I.op == o_jmp) {
    constexpr int largo = 1 + pre + (I.m == m_ext ? 2 : 1);
    if (ea == static_cast<std::uint16_t>(c.pc - largo)) cpu_parar(c);  // on itself
    c.pc = ea;
  } else if constexpr (I.op == o_jsr) {
    empujar16(c, c.pc, ultimo - 1);
    c.pc = ea;
  } else if constexpr (I.op == o_tst) {
    if constexpr (I.m == m_inh) unaria(c, o_tst, reg8(c, r));
    else unaria(c, o_tst, leer(c, ea, a));
  } else if constexpr (I.op == o_clr) {
    if constexpr (I.m == m_inh) reg8(c, r) = unaria(c, o_clr, 0);
    else escribir(c, ea, unaria(c, o_clr, 0), ultimo);
  } else if constexpr (I.m == m_inh) {
    reg8(c, r) = unaria(c, I.op, reg8(c, r));
  } else {
    const std::uint8_t v = leer(c, ea, a);
    escribir(c, ea, unaria(c, I.op, v), ultimo);
  }
}

// BSET, BCLR, BRSET, BRCLR: the operand is read before the mask is fetched.
template <instruccion I, int pre>
EN_LINEA void bits(cpu6811& c, std::uint16_t ea) {
  constexpr int a = ciclo_operando<I.m, pre>;
  const std::uint8_t v = leer(c, ea, a);
  const std::uint8_t mascara = siguiente(c, a + 1);
  if constexpr (I.op == o_bset || I.op == o_bclr) {
    const auto nuevo = static_cast<std::uint8_t>(I.op == o_bset ? (v | mascara) : (v & ~mascara));
    logico8(c, nuevo);
    escribir(c, ea, nuevo, I.ciclos - 1);
  } else {
    const std::uint8_t desp = siguiente(c, a + 2);
    const bool salta = I.op == o_brset ? (~v & mascara) == 0 : (v & mascara) == 0;
    if (salta) {
      if (desp == static_cast<std::uint8_t>(-(pre + 4))) cpu_parar(c);  // on itself
      saltar_relativo(c, desp);
    }
  }
}

// Branches and BSR: the offset follows the opcode.
template <instruccion I, int pre>
EN_LINEA void rama(cpu6811& c) {
  const std::uint8_t desp = siguiente(c, pre + 1);
  if constexpr (I.op == o_bsr) {
    empujar16(c, c.pc, I.ciclos - 2);
    saltar_relativo(c, desp);
  } else if (condicion(c, I.op)) {
    if (desp == 0xFE) cpu_parar(c);  // on itself
    saltar_relativo(c, desp);
  }
}

// Accumulator A or B with a byte operand.
template <instruccion I, int pre>
EN_LINEA void acumulador8(cpu6811& c, std::uint16_t ea) {
  constexpr registro r = I.r;
  constexpr int a = ciclo_operando<I.m, pre>;
  std::uint8_t& acc = reg8(c, r);
  switch (I.op) {
    case o_sub: acc = resta8(c, acc, leer(c, ea, a), 0); break;
    case o_cmp: resta8(c, acc, leer(c, ea, a), 0); break;
    case o_sbc: acc = resta8(c, acc, leer(c, ea, a), c.ccr & ccr_c); break;
    case o_and: acc &= leer(c, ea, a); logico8(c, acc); break;
    case o_bit: logico8(c, acc & leer(c, ea, a)); break;
    case o_ld8: acc = leer(c, ea, a); logico8(c, acc); break;
    case o_st8: escribir(c, ea, acc, a); logico8(c, acc); break;
    case o_eor: acc ^= leer(c, ea, a); logico8(c, acc); break;
    case o_adc: acc = suma8(c, acc, leer(c, ea, a), c.ccr & ccr_c); break;
    case o_ora: acc |= leer(c, ea, a); logico8(c, acc); break;
    default: acc = suma8(c, acc, leer(c, ea, a), 0); break;  // o_add
  }
}

// D, X, Y or SP with a 16-bit operand.
template <instruccion I, int pre>
EN_LINEA void doble(cpu6811& c, std::uint16_t ea) {
  constexpr registro r = I.r;
  constexpr int a = ciclo_operando<I.m, pre>;
  switch (I.op) {
    case o_subd: poner16(c, r_d, resta16(c, cpu_d(c), leer16(c, ea, a))); break;
    case o_addd: poner16(c, r_d, suma16(c, cpu_d(c), leer16(c, ea, a))); break;
    case o_cp16: resta16(c, reg16(c, r), leer16(c, ea, a)); break;
    case o_ld16: {
      const std::uint16_t v = leer16(c, ea, a);
      poner16(c, r, v);
      logico16(c, v);
      break;
    }
    default: {  // o_st16
      const std::uint16_t v = reg16(c, r);
      escribir16(c, ea, v, a);
      logico16(c, v);
      break;
    }
  }
}

// ---- The effective address: the bytes after the opcode, by the mode.
template <modo M, int pre>
EN_LINEA std::uint16_t direccion(cpu6811& c) {
  if constexpr (M == m_imm8) {
    return c.pc++;
  } else if constexpr (M == m_imm16) {
    const std::uint16_t ea = c.pc;
    c.pc = static_cast<std::uint16_t>(c.pc + 2);
    return ea;
  } else if constexpr (M == m_dir) {
    return siguiente(c, pre + 1);
  } else if constexpr (M == m_ext) {
    const std::uint8_t alto = siguiente(c, pre + 1);
    return static_cast<std::uint16_t>(alto << 8 | siguiente(c, pre + 2));
  } else if constexpr (M == m_indx) {
    return static_cast<std::uint16_t>(c.x + siguiente(c, pre + 1));
  } else if constexpr (M == m_indy) {
    return static_cast<std::uint16_t>(c.y + siguiente(c, pre + 1));
  } else {
    return 0;  // inherent and relative: no address
  }
}

// ---- One handler per opcode of each page, and the page prefixes.
template <int P>
constexpr const pagina& pagina_de() {
  if constexpr (P == 1) return pagina1;
  else if constexpr (P == 2) return pagina2;
  else if constexpr (P == 3) return pagina3;
  else return pagina4;
}

template <int P>
EN_LINEA int despachar(cpu6811& c, std::uint8_t codigo);

// A prefix fetches the opcode of its page in the next cycle.
template <int P>
EN_LINEA int prefijo(cpu6811& c) {
  return despachar<P>(c, siguiente(c, 1));
}

// Decoded at compile time: the row of the table fixes the operation, its mode, its
// register and its cycles. Returns the E cycles of the instruction.
template <int P, std::size_t K>
EN_LINEA int ejecutar(cpu6811& c) {
  constexpr instruccion I = pagina_de<P>()[K];
  constexpr int pre = P == 1 ? 0 : 1;
  if constexpr (I.op == o_pagina2) {
    return prefijo<2>(c);
  } else if constexpr (I.op == o_pagina3) {
    return prefijo<3>(c);
  } else if constexpr (I.op == o_pagina4) {
    return prefijo<4>(c);
  } else if constexpr (I.op == o_ilegal) {
    trampa(c, static_cast<std::uint16_t>(c.pc - 1 - pre));
    return I.ciclos;
  } else {
    if constexpr (I.op < o_neg) {
      inherente<I, pre>(c);
    } else if constexpr (I.op < o_bset) {
      unaria_o_salto<I, pre>(c, direccion<I.m, pre>(c));
    } else if constexpr (I.op < o_bra) {
      bits<I, pre>(c, direccion<I.m, pre>(c));
    } else if constexpr (I.op < o_sub) {
      rama<I, pre>(c);
    } else if constexpr (I.op < o_subd) {
      acumulador8<I, pre>(c, direccion<I.m, pre>(c));
    } else {
      doble<I, pre>(c, direccion<I.m, pre>(c));
    }
    // WAI's vector fetch is counted when an interrupt ends the wait.
    if constexpr (I.op == o_wai) return I.ciclos - ciclos_vector;
    return I.ciclos;
  }
}

// The opcode's handler, through one jump table per page (a switch over all 256
// codes, each case the handler inlined).
#define CASO(k) \
  case (k): return ejecutar<P, (k)>(c);
#define CASOS4(k) CASO(k) CASO((k) + 1) CASO((k) + 2) CASO((k) + 3)
#define CASOS16(k) CASOS4(k) CASOS4((k) + 4) CASOS4((k) + 8) CASOS4((k) + 12)
#define CASOS64(k) CASOS16(k) CASOS16((k) + 16) CASOS16((k) + 32) CASOS16((k) + 48)
template <int P>
EN_LINEA int despachar(cpu6811& c, std::uint8_t codigo) {
  switch (codigo) {
    CASOS64(0)
    CASOS64(64)
    CASOS64(128)
    CASOS64(192)
  }
  return 0;  // every code has its case
}
#undef CASOS64
#undef CASOS16
#undef CASOS4
#undef CASO

static_assert(pagina1[0x3E].op == o_wai && pagina1[0x3E].ciclos == ciclos_apilado + ciclos_vector,
              "WAI: the stacking, then the vector fetch on waking");
static_assert(pagina1[0x3F].op == o_swi && pagina1[0x3F].ciclos == ciclos_interrupcion,
              "an interrupt's entry takes as long as SWI");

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
  const int n = despachar<1>(c, siguiente(c, 0));
  c.ciclos += static_cast<std::uint64_t>(n);
  return n;
}

bool cpu_correr(cpu6811& c, std::uint64_t hasta) {
  if (c.estado != estado_cpu::ejecutando) return false;
  c.hasta = hasta;
  std::uint16_t pc;
  do {
    pc = c.pc;
    c.ciclos += static_cast<std::uint64_t>(despachar<1>(c, siguiente(c, 0)));
  } while (c.ciclos < c.hasta);  // a branch or jump on itself ends the run too
  return c.pc == pc;
}

int cpu_interrumpir(cpu6811& c, std::uint16_t desplazamiento, bool enmascarable) {
  const bool xirq = desplazamiento == vector_xirq;
  const std::uint8_t mascara = xirq ? ccr_x : ccr_i;
  if (enmascarable && (c.ccr & mascara)) {
    // A masked XIRQ still restarts the clocks after STOP: execution goes on after the STOP.
    if (xirq && c.estado == estado_cpu::parado) c.estado = estado_cpu::ejecutando;
    return 0;
  }
  int ciclos = ciclos_vector;
  if (c.estado != estado_cpu::esperando) {
    apilar_todo(c);
    ciclos = ciclos_interrupcion;
  }
  c.ccr |= ccr_i;
  if (xirq) c.ccr |= ccr_x;
  c.pc = leer_vector(c, desplazamiento);
  c.estado = estado_cpu::ejecutando;
  c.ciclos += static_cast<std::uint64_t>(ciclos);
  return 1;
}
