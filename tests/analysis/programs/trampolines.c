// Code above 128 KiB called through function pointers: the linker puts a jmp
// stub for each in front of the code (the trampolines) and the pointers name
// the stubs.
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <stdint.h>

#define ROW(n) (uint8_t)(n), (uint8_t)(n * 3), (uint8_t)(n * 5), (uint8_t)(n * 9)
#include "rows.h"

// 140 KiB of tables before the code puts the functions above 128 KiB (an
// object holds at most 32 KiB).
static const uint8_t bulk1[] PROGMEM = {KIB28(1)};
static const uint8_t bulk2[] PROGMEM = {KIB28(9)};
static const uint8_t bulk3[] PROGMEM = {KIB28(17)};
static const uint8_t bulk4[] PROGMEM = {KIB28(25)};
static const uint8_t bulk5[] PROGMEM = {KIB28(33)};

typedef void (*action)(void);
__attribute__((noinline)) static void blink(void) { PORTB ^= 1; }
__attribute__((noinline)) static void beep(void) { PORTC ^= 2; }
__attribute__((noinline)) static void rest(void) { PORTD = pgm_read_byte_far(pgm_get_far_address(bulk5) + PINA); }
static action volatile actions[] = {blink, beep, rest};

int main(void) {
    for (;;) {
        actions[PINE % 3]();
        PORTF = pgm_read_byte_far(pgm_get_far_address(bulk1) + PING) ^
                pgm_read_byte_far(pgm_get_far_address(bulk2) + PINH) ^
                pgm_read_byte_far(pgm_get_far_address(bulk3) + PINJ) ^
                pgm_read_byte_far(pgm_get_far_address(bulk4) + PINK);
    }
}
