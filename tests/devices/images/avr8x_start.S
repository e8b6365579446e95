// The vector table and start-up of avr8x_mix.c, which avr-libc 2.0 has no
// start-up files for: VECTORS vectors of VECTOR_WORDS words (given with -D),
// those that no handler defines sent to __bad_interrupt, as avr-libc does. The
// hardware sets the stack pointer; r1 is avr-gcc's zero.
#if VECTOR_WORDS == 2
#define JUMP jmp
#else
#define JUMP rjmp
#endif

        .section .vectors, "ax", @progbits
        JUMP    __init
        .altmacro
        .macro  vector n
        .weak   __vector_\n
        .set    __vector_\n, __bad_interrupt
        JUMP    __vector_\n
        .endm
        .set    number, 1
        .rept   VECTORS - 1
        vector  %number
        .set    number, number + 1
        .endr
        .noaltmacro

        .section .init0, "ax", @progbits
        .global __init
__init:
        clr     r1
        .section .init9, "ax", @progbits
        JUMP    main

        .text
        .global __bad_interrupt
__bad_interrupt:
        JUMP    0
