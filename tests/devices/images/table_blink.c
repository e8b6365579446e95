// Blinks PB1 in a rhythm read from a table in flash, counts its rounds in a
// variable with an initial value (.data) and keeps settings in EEPROM. Built
// by the tests for several parts, with avr-gcc -Os.
#include <avr/eeprom.h>
#include <avr/io.h>
#include <avr/pgmspace.h>

static const uint8_t rhythm[] PROGMEM = {3, 1, 1, 1, 3, 0};
static const char banner[] PROGMEM = "table blink\r\n";
volatile uint16_t rounds = 1000;
volatile char last;
uint8_t EEMEM speed = 40;
uint8_t EEMEM name[8] = "blinker";

static void delay(uint8_t units) {
    const uint8_t ticks = eeprom_read_byte(&speed);
    while (units--) {
        for (volatile uint16_t i = 0; i < 50u * ticks; ++i) {
        }
    }
}

int main(void) {
    DDRB |= _BV(DDB1);
    for (const char* p = banner; pgm_read_byte(p); ++p) last = pgm_read_byte(p);
    for (;;) {
        for (const uint8_t* r = rhythm; pgm_read_byte(r); ++r) {
            PORTB ^= _BV(PB1);
            delay(pgm_read_byte(r));
        }
        if (++rounds == 0) eeprom_write_byte(&name[0], eeprom_read_byte(&name[0]) + 1);
    }
}
