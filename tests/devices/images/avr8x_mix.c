// A program for the AVR8X parts, which avr-libc 2.0 has no headers for: the
// registers by their data addresses (the same on the tinyAVR, the megaAVR 0 and
// the AVR Dx), two interrupt handlers, a table read through the flash that the
// data space shows and one read with lpm, and the fuses, lock bits and
// signature of a whole ELF file. Built by the tests with avr-gcc -mmcu=ARCH
// -nostartfiles and avr8x_start.S, given each part's vector numbers
// (-DRTC_CNT=6 -DUSART0_RXC=27), lock bytes (-DLOCKBITS=0xC5) and signature
// (-DSIGNATURE=0x22,0x94,0x1E, last byte first as avr-libc writes it).
#include <stdint.h>

#define REGISTER(address) (*(volatile uint8_t*)(address))
#define REGISTER16(address) (*(volatile uint16_t*)(address))
// In the I/O space, for in, out, sbi and cbi.
#define VPORTA_DIR REGISTER(0x0000)
#define VPORTA_OUT REGISTER(0x0001)
#define VPORTA_IN REGISTER(0x0002)
#define CPU_CCP REGISTER(0x0034)
// Above it, for lds and sts.
#define CLKCTRL_MCLKCTRLB REGISTER(0x0061)
#define RTC_CTRLA REGISTER(0x0140)
#define RTC_STATUS REGISTER(0x0141)
#define RTC_INTCTRL REGISTER(0x0142)
#define RTC_INTFLAGS REGISTER(0x0143)
#define RTC_PER REGISTER16(0x014A)
#define PORTA_DIRSET REGISTER(0x0401)
#define PORTA_OUTTGL REGISTER(0x0407)
#define USART0_RXDATAL REGISTER(0x0800)
#define USART0_TXDATAL REGISTER(0x0802)
#define USART0_STATUS REGISTER(0x0804)
#define USART0_CTRLA REGISTER(0x0805)
#define USART0_CTRLB REGISTER(0x0806)
#define USART0_BAUD REGISTER16(0x0808)

#define JOIN(a, b) a##b
#define VECTOR(n) JOIN(__vector_, n)
#define HANDLER(n)                                      \
    void VECTOR(n)(void) __attribute__((signal, used)); \
    void VECTOR(n)(void)

// Where the part's data space shows its flash, a table read by ld: avr-gcc puts
// .rodata there for avrxmega3; MAPPED names a section of its own elsewhere.
#ifndef MAPPED
#define MAPPED
#endif
static const MAPPED uint8_t steps[] = {3, 1, 4, 1, 5, 9, 2, 6, 0};
// A table read with lpm.
static const __flash uint8_t codes[] = {0x00, 0x55, 0xAA, 0xFF};
volatile uint8_t received, total;

__attribute__((section(".fuse"), used))
const uint8_t fuses[] = {0x04, 0x10, 0x02, 0xFF, 0x00, 0xF6, 0x07, 0x20, 0x08};
__attribute__((section(".lock"), used)) const uint8_t lockBits[] = {LOCKBITS};
__attribute__((section(".signature"), used)) const uint8_t signature[] = {SIGNATURE};

HANDLER(RTC_CNT) {
    RTC_INTFLAGS = 1;
    PORTA_OUTTGL = 1 << 3;
}

HANDLER(USART0_RXC) {
    received = USART0_RXDATAL;
}

int main(void) {
    CPU_CCP = 0xD8;  // the clock's prescaler is protected
    CLKCTRL_MCLKCTRLB = 0;
    VPORTA_DIR |= 1 << 2;
    PORTA_DIRSET = 1 << 3;
    USART0_BAUD = 1389;
    USART0_CTRLA = 1 << 7;
    USART0_CTRLB = 3 << 6;
    while (RTC_STATUS) {
    }
    RTC_PER = 1023;
    RTC_INTCTRL = 1;
    RTC_CTRLA = 1;
    __asm__ volatile("sei");
    for (uint8_t i = 0;; ++i) {
        for (const uint8_t* p = steps; *p; ++p) total += *p;
        if (VPORTA_IN & 1 << 4) VPORTA_OUT &= ~(1 << 2);
        while (!(USART0_STATUS & 1 << 5)) {
        }
        USART0_TXDATAL = codes[i & 3] ^ total;
    }
}
