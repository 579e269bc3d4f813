/* A program for the 68HC11's EEPROM, $B600 to $B7FF, started by the bootstrap
   firmware with the start byte $00 after a reset. */
MEMORY { eeprom (rx) : ORIGIN = 0xB600, LENGTH = 0x200 }
SECTIONS { .text : { *(.text) *(.data) } > eeprom }
