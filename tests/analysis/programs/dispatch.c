// Code whose destinations only tables tell: a switch that avr-gcc compiles to
// a jump table, handlers called through a table in flash and through one in
// SRAM (initialised from flash), strings with quotes, backslashes and bytes
// above 0x7F, and a table of words that are no instructions.
#include <avr/pgmspace.h>
#include <stdint.h>

volatile uint8_t out, in;
typedef void (*handler)(void);

__attribute__((noinline)) static void a(void) { out = 1; }
__attribute__((noinline)) static void b(void) { out = 2; }
__attribute__((noinline)) static void c(void) { out = 3; }

static const handler handlers[] PROGMEM = {a, b, c};
handler ramHandlers[] = {c, b, a};
static const char quoted[] PROGMEM = "It's \"quoted\" \\ here";
static const char high[] PROGMEM = "caf\xe9 na\xefve";
static const uint16_t erased[] PROGMEM = {0xFFFF, 0xFFFF, 0x0001, 0xFFFF};
static const char odd[] PROGMEM = "odd";

int main(void) {
    for (;;) {
        switch (in) {
            case 0: out = 10; break;
            case 1: out = 20; in = 3; break;
            case 2: out = 33; break;
            case 3: out = 47; in = 1; break;
            case 4: out = 51; break;
            case 5: out = 62; in = 9; break;
            case 6: out = 71; break;
        }
        ((handler)pgm_read_word(&handlers[in % 3]))();
        ramHandlers[out % 3]();
        out = pgm_read_byte(&quoted[in & 15]) + pgm_read_byte(&high[in & 7]) +
              pgm_read_byte((const uint8_t*)erased + (in & 7)) + pgm_read_byte(&odd[in & 3]);
    }
}
