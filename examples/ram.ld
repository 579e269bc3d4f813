/* A program for the 68HC11's internal RAM, loaded by the bootstrap download.
   It stays below $00C4: from there up lie the bootstrap pseudo-vectors and the stack. */
MEMORY { ram (rwx) : ORIGIN = 0x0000, LENGTH = 0xC4 }
SECTIONS { .text : { *(.text) *(.data) *(.bss) } > ram }
