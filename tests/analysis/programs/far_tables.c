// Tables of more than 100 KiB, read through far pointers (elpm with RAMPZ), as
// large fonts and samples are on an ATmega2560.
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <stdint.h>

#define ROW(n) (uint8_t)(n), (uint8_t)(n * 7), (uint8_t)(n * 13), (uint8_t)(n * 29)
#include "rows.h"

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
