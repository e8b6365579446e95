// The reduced core reads its flash through the data space: a table of steps and
// a message, read through pointers, and a switch.
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <stdint.h>

static const uint8_t steps[] PROGMEM = {0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09};
static const char message[] PROGMEM = "STEPPER READY";

int main(void) {
    DDRB = 0x0F;
    for (uint8_t i = 0;; ++i) {
        PORTB = pgm_read_byte(&steps[i & 7]);
        switch (PINB >> 4) {
            case 0: PUEB = 1; break;
            case 1: PUEB = 2; break;
            case 2: PUEB = 4; break;
            case 3: PUEB = 8; break;
            case 4: PUEB = pgm_read_byte(&message[i % 13]); break;
            case 5: PUEB = 0; break;
        }
    }
}
