// Blinks a message in Morse code on PB3 of an ATtiny13; a button on PB4 pauses it.
// Built with: avr-gcc -mmcu=attiny13 -Os -o tiny13_morse.elf tiny13_morse.c
//             avr-objcopy -O ihex tiny13_morse.elf tiny13_morse.hex
// The HEX file holds the flash and, at 0x810000, the EEPROM section.
#include <avr/eeprom.h>
#include <avr/io.h>
#include <avr/pgmspace.h>

static const char message[] PROGMEM = "SOS ";
static const uint8_t codes[] PROGMEM = {0x07, 0x38};  // S = ..., O = ---, MSB first
uint8_t EEMEM unitTicks = 12;
uint8_t EEMEM pausedCount;

static void wait(uint8_t units) {
    uint8_t ticks = eeprom_read_byte(&unitTicks);
    while (units--) {
        for (uint8_t t = ticks; t; --t) {
            TCNT0 = 0;
            TIFR0 = _BV(TOV0);
            while (!(TIFR0 & _BV(TOV0))) {
            }
        }
        while (!(PINB & _BV(PB4))) {
        }
    }
}

static void send(uint8_t code) {
    for (uint8_t bit = 0; bit < 3; ++bit) {
        PORTB |= _BV(PB3);
        wait(code & 0x04 ? 3 : 1);
        PORTB &= ~_BV(PB3);
        wait(1);
        code <<= 1;
    }
    wait(2);
}

int main(void) {
    DDRB = _BV(DDB3);
    PORTB = _BV(PB4);
    TCCR0B = _BV(CS02);
    for (;;) {
        for (const char* p = message; pgm_read_byte(p); ++p) {
            const char c = pgm_read_byte(p);
            if (c == ' ') {
                wait(4);
                eeprom_write_byte(&pausedCount, eeprom_read_byte(&pausedCount) + 1);
            } else {
                send(pgm_read_byte(&codes[c == 'O']));
            }
        }
    }
}
