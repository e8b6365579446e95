// Tables of more than 100 KiB, read through far pointers (elpm with RAMPZ), as
// large fonts and samples are on an ATmega2560.
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <stdint.h>

#define ROW(n) (uint8_t)(n), (uint8_t)(n * 7), (uint8_t)(n * 13), (uint8_t)(n * 29)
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

// Objects are at most 32 KiB: four of 28 KiB.
static const uint8_t fontA[] PROGMEM = {KIB28(1)};
static const uint8_t fontB[] PROGMEM = {KIB28(9)};
static const uint8_t fontC[] PROGMEM = {KIB28(17)};
static const uint8_t samples[] PROGMEM = {KIB28(25)};

int main(void) {
    for (uint16_t i = 0;; ++i) {
        PORTB = pgm_read_byte_far(pgm_get_far_address(fontA) + i);
        PORTC = pgm_read_byte_far(pgm_get_far_address(fontB) + (i ^ PINE));
        PORTD = pgm_read_byte_far(pgm_get_far_address(samples) + (uint32_t)i * 3);
        PORTE = pgm_read_byte_far(pgm_get_far_address(fontC) + (i >> 1));
    }
}
