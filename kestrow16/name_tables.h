// The name tables of the decoding step: register names, the register pairs of adiw and
// sbiw, and the I/O register names of the AT90S8515.
#pragma once

#include <cstdint>

// Registers 26 to 31 go by the names of the X, Y and Z pointer halves.
constexpr const char* RegNames[32] = {
    "r0",  "r1",  "r2",  "r3",  "r4",  "r5",  "r6",  "r7",  "r8",  "r9",  "r10",
    "r11", "r12", "r13", "r14", "r15", "r16", "r17", "r18", "r19", "r20", "r21",
    "r22", "r23", "r24", "r25", "XL",  "XH",  "YL",  "YH",  "ZL",  "ZH",
};

// The 2-bit pair field of adiw and sbiw selects one of these register numbers.
constexpr std::uint8_t RegPair[4] = {24, 26, 28, 30};

// Indexed by I/O address; addresses without a register are shown as "?0xNN?".
constexpr const char* IORegs[64] = {
    "?0x00?", "?0x01?", "?0x02?", "?0x03?", "?0x04?", "?0x05?", "?0x06?", "?0x07?",  // 0x00
    "ACSR",   "UBRR",   "UCR",    "USR",    "UDR",    "SPCR",   "SPSR",   "SPDR",    // 0x08
    "PIND",   "DDRD",   "PORTD",  "PINC",   "DDRC",   "PORTC",  "PINB",   "DDRB",    // 0x10
    "PORTB",  "PINA",   "DDRA",   "PORTA",  "EECR",   "EEDR",   "EEARL",  "EEARH",   // 0x18
    "?0x20?", "WDTCR",  "?0x22?", "?0x23?", "ICR1L",  "ICR1H",  "?0x26?", "?0x27?",  // 0x20
    "OCR1BL", "OCR1BH", "OCR1AL", "OCR1AH", "TCNT1L", "TCNT1H", "TCCR1B", "TCCR1A",  // 0x28
    "?0x30?", "?0x31?", "TCNT0",  "TCCR0",  "?0x34?", "MCUCR",  "?0x36?", "?0x37?",  // 0x30
    "TIFR",   "TIMSK",  "GIFR",   "GIMSK",  "?0x3C?", "SPL",    "SPH",    "SREG",    // 0x38
};
