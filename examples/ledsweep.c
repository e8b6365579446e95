/* Sweeps one lit LED to and fro across port B of an ATmega161, one step
 * every four timer 0 overflows; the steps come from a table in flash.
 *
 * ledsweep.hex is what avr-gcc (5.4.0, avr-libc 2.0.0) made of this file:
 *   avr-gcc -mmcu=atmega161 -Os -o ledsweep.elf ledsweep.c
 *   avr-objcopy -O ihex -R .eeprom ledsweep.elf ledsweep.hex
 * It is committed, so listing it needs no compiler: kestrow ledsweep.hex M
 * The image has no erased gap, so its listing assembles back to it. */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/pgmspace.h>

static const uint8_t steps[] PROGMEM = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80,
                                        0x40, 0x20, 0x10, 0x08, 0x04, 0x02};
static volatile uint8_t ticks;

ISR(TIMER0_OVF_vect) { ++ticks; }

int main(void) {
    DDRB = 0xFF;
    TCCR0 = 0x05; /* clock / 1024 */
    TIMSK = 1 << TOIE0;
    sei();
    for (;;) {
        for (uint8_t i = 0; i < sizeof steps; ++i) {
            PORTB = pgm_read_byte(&steps[i]);
            const uint8_t start = ticks;
            while ((uint8_t)(ticks - start) < 4) {
            }
        }
    }
}
