// Code above 128 KiB called through function pointers: the linker puts a jmp
// stub for each in front of the code (the trampolines) and the pointers name
// the stubs.
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <stdint.h>

#define ROW(n) (uint8_t)(n), (uint8_t)(n * 3), (uint8_t)(n * 5), (uint8_t)(n * 9)
#define ROWS16(n) ROW(n), ROW(n + 1), ROW(n + 2), ROW(n + 3), ROW(n + 4), ROW(n + 5), \
    ROW(n + 6), ROW(n + 7), ROW(n + 8), ROW(n + 9), ROW(n + 10), ROW(n + 11), ROW(n + 12), \
    ROW(n + 13), ROW(n + 14), ROW(n + 15)
#define ROWS256(n) ROWS16(n), ROWS16(n + 16), ROWS16(n + 32), ROWS16(n + 48), ROWS16(n + 64), \
    ROWS16(n + 80), ROWS16(n + 96), ROWS16(n + 112), ROWS16(n + 128), ROWS16(n + 144), \
    ROWS16(n + 160), ROWS16(n + 176), ROWS16(n + 192), ROWS16(n + 208), ROWS16(n + 224), \
    ROWS16(n + 240)
#define KIB4(n) ROWS256(n), ROWS256(n + 3), ROWS256(n + 5), ROWS256(n + 11)
#define KIB28(n) KIB4(n), KIB4(n + 1), KIB4(n + 2), KIB4(n + 3), KIB4(n + 4), KIB4(n + 5), \
    KIB4(n + 6)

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
