// The progress bar of the board's downloads: a scale, sixteen shaded cells that
// fill with blocks, drawn in place on the console line.
#pragma once

// The scale line and the empty bar in yellow, the cursor left on the first cell.
void barra_vacia();

// One block over the next cell, in brown.
void barra_bloque();

// A bar for `total` bytes: barra_vacia, then `barra_byte` after each byte fills
// the cells in proportion.
void barra_empezar(unsigned total);
void barra_byte();
