; luces_toc2.s: una luz recorre las salidas 1 a 8, un paso cada 0,2 s, al ritmo
; de la comparación de salida 2 (TOC2) del temporizador: una interrupción cada
; 10 ms, y cada 20 interrupciones la luz pasa a la salida siguiente.
; Para la RAM interna (ram.ld): en modo bootstrap la interrupción de TOC2 salta
; al pseudovector $00DC, donde el programa pone un JMP a su rutina.

REGS     = 0x1000       ; bloque de registros
PORTA    = 0x00         ; salidas 4 a 8: bits 3 a 7
PORTD    = 0x08         ; salidas 1 a 3: bits 4, 3 y 2
DDRD     = 0x09
TCNT     = 0x0E         ; contador libre
TOC2     = 0x18         ; registro de comparación 2
TMSK1    = 0x22
TFLG1    = 0x23
PACTL    = 0x26         ; bit 7: PA7 como salida
SPCR     = 0x28
OC2F     = 0x40         ; bandera y permiso de TOC2
PV_TOC2  = 0x00DC       ; pseudovector de TOC2
PERIODO  = 20000        ; ciclos E entre interrupciones: 10 ms a 2 MHz
PASOS    = 20           ; interrupciones por paso de la luz

        .text
        .globl _start
_start: ldx   #REGS
        clr   SPCR,x           ; puerto D sin colector abierto
        ldaa  #0x3C
        staa  DDRD,x           ; PD2 a PD5 como salidas
        ldaa  #0x80
        staa  PACTL,x          ; PA7 como salida
        ldaa  #0x7E            ; JMP rutina_toc2 en el pseudovector
        staa  PV_TOC2
        ldd   #rutina_toc2
        std   PV_TOC2+1
        ldaa  #PASOS
        staa  cuenta
        clr   paso
        bsr   mostrar
        ldd   TCNT,x           ; la primera comparación, dentro de 10 ms
        addd  #PERIODO
        std   TOC2,x
        ldaa  #OC2F
        staa  TFLG1,x          ; borra una bandera pendiente (se escribe un 1)
        staa  TMSK1,x          ; permite la interrupción de TOC2
        cli
espera: wai
        bra   espera

rutina_toc2:
        ldaa  #OC2F
        staa  TFLG1,x          ; reconoce la interrupción
        ldd   TOC2,x           ; la siguiente, PERIODO ciclos después
        addd  #PERIODO
        std   TOC2,x
        dec   cuenta
        bne   fin
        ldaa  #PASOS
        staa  cuenta
        ldab  paso
        incb
        cmpb  #8
        bne   guarda
        clrb
guarda: stab  paso
        bsr   mostrar
fin:    rti

; Enciende sólo la salida paso+1: sus bytes de los puertos D y A, de la tabla.
mostrar:
        ldab  paso
        lslb
        ldy   #tabla
        aby
        ldaa  0,y
        staa  PORTD,x
        ldaa  1,y
        staa  PORTA,x
        rts

tabla:  .byte 0x10, 0x00       ; salida 1
        .byte 0x08, 0x00       ; salida 2
        .byte 0x04, 0x00       ; salida 3
        .byte 0x00, 0x08       ; salida 4
        .byte 0x00, 0x10       ; salida 5
        .byte 0x00, 0x20       ; salida 6
        .byte 0x00, 0x40       ; salida 7
        .byte 0x00, 0x80       ; salida 8
cuenta: .byte 0
paso:   .byte 0
