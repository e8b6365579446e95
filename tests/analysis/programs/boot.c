// A bootloader's shape: its own vector table at the boot section, a loop that
// reads the UART and writes flash pages with spm, and a jump to the
// application at word 0.
#include <avr/boot.h>
#include <avr/io.h>
#include <stdint.h>

static uint8_t get(void) {
    while (!(UCSR0A & _BV(RXC0))) {
    }
    return UDR0;
}

int main(void) {
    UBRR0L = 16;
    UCSR0B = _BV(RXEN0) | _BV(TXEN0);
    for (;;) {
        const uint8_t command = get();
        if (command == 'q') ((void (*)(void))0)();
        if (command == 'w') {
            const uint16_t page = (uint16_t)get() << 8 | get();
            boot_page_erase(page);
            boot_spm_busy_wait();
            for (uint8_t i = 0; i < SPM_PAGESIZE; i += 2) boot_page_fill(page + i, get() | get() << 8);
            boot_page_write(page);
            boot_spm_busy_wait();
            boot_rww_enable();
        }
        UDR0 = command;
    }
}
