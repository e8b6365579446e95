// Strings and a table in flash, reached through ldi pairs and an indexed
// table; handlers called through a pointer; globals of 1, 2 and 4 bytes.
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <stdint.h>

static const char hello[] PROGMEM = "Hello";
static const char odd[] PROGMEM = "odd!";
static const uint8_t squares[] PROGMEM = {0, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100, 121};

volatile uint8_t flags;
volatile uint16_t ticks;
volatile uint32_t total;
char line[16];

static void put(char c) {
    while (!(UCSR0A & _BV(UDRE0))) {
    }
    UDR0 = c;
}

__attribute__((noinline)) static void print(const char* p) {
    for (char c; (c = pgm_read_byte(p)) != 0; ++p) put(c);
}

__attribute__((noinline)) static void fill(char* to, uint8_t n) {
    while (n--) *to++ = (char)PINB;
}

static void rise(void) {
    ++flags;
}
static void fall(void) {
    total += ticks;
}

__attribute__((noinline)) static void every(void (*handler)(void)) {
    for (uint8_t i = 0; i < 3; ++i) handler();
}

int main(void) {
    UCSR0B = _BV(TXEN0);
    for (;;) {
        print(hello);
        print(odd);
        fill(line, sizeof line);
        uint8_t i = PINC & 0x0F;
        if (i < sizeof squares) PORTD = pgm_read_byte(&squares[i]);
        ticks += line[3];
        every(PINB & 1 ? rise : fall);
    }
}
