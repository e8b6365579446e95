// Prints a greeting over the UART of an ATmega328P, again and again.
#include <avr/io.h>
#include <avr/pgmspace.h>

static const char greeting[] PROGMEM = "Hello, world!\r\n";

static void put(char c) {
    while (!(UCSR0A & _BV(UDRE0))) {
    }
    UDR0 = c;
}

int main(void) {
    UBRR0H = 0;
    UBRR0L = 103;
    UCSR0B = _BV(TXEN0);
    for (;;)
        for (const char* p = greeting; pgm_read_byte(p); ++p) put(pgm_read_byte(p));
}
