; motor_entrada.s: el motor 1 gira a la derecha mientras la entrada 1 está
; pulsada, y se para al soltarla. Sólo escribe el puerto B cuando cambia.
; Para la EEPROM (eeprom.ld): velkocarga lo graba, lo comprueba y lo arranca.

REGS     = 0x1000
PORTC    = 0x03         ; entradas 1 a 8: bits 0 a 7, activas a nivel bajo
PORTB    = 0x04         ; motor 1: bit 0 lo enciende, bit 1 elige el sentido
DERECHA  = 0x03

        .text
        .globl _start
_start: ldx   #REGS
        clr   PORTB,x          ; motores parados
        clrb                   ; lo último escrito en el puerto B
bucle:  ldaa  PORTC,x
        bita  #0x01
        bne   parado           ; entrada 1 suelta (nivel alto)
        ldaa  #DERECHA
        bra   cambio
parado: clra
cambio: cba
        beq   bucle
        staa  PORTB,x
        tab
        bra   bucle
