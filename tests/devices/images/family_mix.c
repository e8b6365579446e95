// Reads a table in flash, calls a routine, keeps two variables in SRAM; on an
// XMEGA also runs the instructions only that core has (the read-modify-write
// ones where it has them). Built by the tests for
// one part of each family, with avr-gcc -Os.
#include <avr/pgmspace.h>
#include <stdint.h>

static const uint8_t steps[] PROGMEM = {3, 1, 4, 1, 5, 9, 2, 6, 0};
volatile uint8_t total;
volatile uint16_t rounds = 7;

#ifdef LARGE_TABLES
// 150000 bytes of tables before the code, which so lies above byte 0x20000.
#define TABLE(n) __attribute__((used)) const uint8_t table##n[30000] PROGMEM = {n};
TABLE(1) TABLE(2) TABLE(3) TABLE(4) TABLE(5)
#endif

__attribute__((noinline)) static uint8_t weigh(uint8_t v) {
    return (uint8_t)(v * 3 + total);
}

int main(void) {
    for (;;) {
        for (const uint8_t* p = steps; pgm_read_byte(p); ++p) total += weigh(pgm_read_byte(p));
        ++rounds;
#ifdef __AVR_XMEGA__
        __asm__ volatile("des 3\n\tspm Z+" ::: "memory");
#endif
#ifdef __AVR_ISA_RMW__
        __asm__ volatile("xch Z, r24\n\tlas Z, r25\n\tlac Z, r26\n\tlat Z, r27"
                         :
                         :
                         : "r24", "r25", "r26", "r27", "memory");
#endif
    }
}
