// An idle chip costs nothing: when the core can only spin in a loop that reads
// nothing that may change before the next event (a BRCLR/BRSET on itself over RAM
// or a quiet register, a BRA or JMP on itself, WAI, STOP), whole iterations up to
// that event are applied at once: the same cycles, the same instruction-boundary
// phase, the timer's counters and flags as far as they would have gone.
#pragma once

#include <cstdint>

struct placa;

// After a step that left the core where it began: skips the iterations that surely
// end before the next event and before the board cycle `tope`, and notes in
// `p.ocio_hasta` until when the chip stays idle by itself (0 when it does not).
void bucle_saltar(placa& p, std::uint64_t tope);
