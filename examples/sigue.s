; sigue.s: siguelíneas de dos sensores en ensamblador, para la pista de
; pista.mundo. Cada 5 ms (una interrupción de la comparación de salida 2, TOC2)
; lee los sensores en el puerto C y pone las ruedas en el puerto B:
;   ENTRADA 3 (PC2) sensor izquierdo, ENTRADA 4 (PC3) sensor derecho; las
;   entradas son activas a nivel bajo: un 0 es un sensor que ve la línea.
;   MOTOR 1 (PB0 marcha, PB1 sentido) rueda izquierda, MOTOR 2 (PB2, PB3) rueda
;   derecha; el sentido a 1 es DERECHA, hacia delante en el robot.
; El sensor que pisa la línea para la rueda de su lado, y el robot gira hacia la
; línea hasta soltarla. Entre interrupciones el chip duerme en WAI.
; Para la RAM interna (ram.ld): en modo bootstrap la interrupción de TOC2 salta
; al pseudovector $00DC, donde el programa pone un JMP a su rutina.

REGS     = 0x1000       ; bloque de registros
PORTC    = 0x03         ; entradas 1 a 8: bits 0 a 7, activas a nivel bajo
PORTB    = 0x04         ; motores: dos bits cada uno, marcha y sentido
TCNT     = 0x0E         ; contador libre
TOC2     = 0x18         ; registro de comparación 2
TMSK1    = 0x22
TFLG1    = 0x23
OC2F     = 0x40         ; bandera y permiso de TOC2
PV_TOC2  = 0x00DC       ; pseudovector de TOC2
PERIODO  = 10000        ; ciclos E entre lecturas: 5 ms a 2 MHz
SENSOR_I = 0x04         ; PC2: ENTRADA 3, sensor izquierdo
SENSOR_D = 0x08         ; PC3: ENTRADA 4, sensor derecho
RUEDA_I  = 0x03         ; MOTOR 1 en marcha y DERECHA
RUEDA_D  = 0x0C         ; MOTOR 2 en marcha y DERECHA

        .text
        .globl _start
_start: ldx   #REGS
        ldaa  #0x7E            ; JMP rutina_toc2 en el pseudovector
        staa  PV_TOC2
        ldd   #rutina_toc2
        std   PV_TOC2+1
        clr   PORTB,x          ; las ruedas paradas hasta la primera lectura
        clr   ruedas
        ldd   TCNT,x           ; la primera lectura, dentro de 5 ms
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
        ldaa  PORTC,x
        clrb                   ; las ruedas que giran, en B
        bita  #SENSOR_I
        beq   derecho          ; el izquierdo ve la línea: rueda izquierda parada
        orab  #RUEDA_I
derecho:
        bita  #SENSOR_D
        beq   poner            ; el derecho ve la línea: rueda derecha parada
        orab  #RUEDA_D
poner:  cmpb  ruedas
        beq   fin              ; el puerto sólo se escribe cuando cambia
        stab  ruedas
        stab  PORTB,x
fin:    rti

ruedas: .byte 0                ; lo último escrito en el puerto B
