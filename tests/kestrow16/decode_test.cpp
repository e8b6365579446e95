// The decoding step, word by word: every row of the decode tables once, the aliases, the
// forms whose text a later check replaces, the words no form matches, and the jump
// targets with their 16-bit wrap. Operand fields are distinct and non-zero where they can
// be, so a field taken from the wrong bits shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "kestrow16.h"

namespace {

struct Case {
    std::uint16_t opcode;
    std::uint16_t address;
    const char* text;
    std::uint16_t next = 0;  // the following word: the address of lds and sts
    bool twoWords = false;
};

// clang-format off
const Case kCases[] = {
    // 0000 to 8FFF, check 1: two registers, 0000 ffrd dddd rrrr, opcode & 0xFC00
    {0x0000, 0, "nop    "},
    {0x0101, 0, "nop    "},
    {0x03FF, 0, "nop    "},
    {0x055A, 0, "cpc    r21, r10"},
    {0x0411, 0, "cpc    r1, r1"},
    {0x0AA5, 0, "sbc    r10, r21"},
    {0x0C24, 0, "add    r2, r4"},
    {0x0D1C, 0, "add    r17, r12"},
    {0x0EC1, 0, "add    r12, r17"},
    {0x0E11, 0, "add    r1, r17"},   // Rd and Rr differ in bit 4 only: no alias
    {0x0D11, 0, "add    r17, r1"},
    {0x0F33, 0, "lsl    r19"},
    {0x0C00, 0, "lsl    r0"},
    {0x0FFF, 0, "lsl    ZH"},
    {0x1269, 0, "cpse   r6, r25"},
    {0x1596, 0, "cp     r25, r6"},
    {0x1A3C, 0, "sub    r3, YL"},
    {0x1DC3, 0, "adc    YL, r3"},
    {0x1C77, 0, "rol    r7"},
    {0x2296, 0, "and    r9, r22"},
    {0x2366, 0, "tst    r22"},
    {0x2569, 0, "eor    r22, r9"},
    {0x24DD, 0, "clr    r13"},
    {0x2AE1, 0, "or     r14, r17"},
    {0x2855, 0, "or     r5, r5"},
    {0x2D1E, 0, "mov    r17, r14"},
    {0x2F88, 0, "mov    r24, r24"},
    // check 2: register 16..31 and 8-bit immediate, 0fff KKKK hhhh KKKK, opcode & 0xF000
    {0x3A53, 0, "cpi    r21, 0xA3"},
    {0x45AC, 0, "sbci   XL, 0x5C"},
    {0x5C35, 0, "subi   r19, 0xC5"},
    {0x63CA, 0, "ori    YL, 0x3A"},
    {0x769E, 0, "andi   r25, 0x6E"},
    // check 3: indirect through Z and Y, 10q0 qqsd dddd yqqq, opcode & 0x8208,
    // displacement 0..31
    {0x8130, 0, "ld     r19, Z"},
    {0x8865, 0, "ldd    r6, Z+21"},
    {0x80B8, 0, "ld     r11, Y"},
    {0x854A, 0, "ldd    r20, Y+10"},
    {0x83D0, 0, "st     Z, YH"},
    {0x8AC3, 0, "std    Z+19, r12"},
    {0x8228, 0, "st     Y, r2"},
    {0x871C, 0, "std    Y+12, r17"},
    // 9000 to 9FFF, check 1: no operands, 1001 010x xxxx 100x, opcode & 0x95FF
    {0x9408, 0, "sec    "}, {0x9409, 0, "ijmp   "}, {0x9418, 0, "sez    "},
    {0x9428, 0, "sen    "}, {0x9438, 0, "sev    "}, {0x9448, 0, "ses    "},
    {0x9458, 0, "seh    "}, {0x9468, 0, "set    "}, {0x9478, 0, "sei    "},
    {0x9488, 0, "clc    "}, {0x9498, 0, "clz    "}, {0x94A8, 0, "cln    "},
    {0x94B8, 0, "clv    "}, {0x94C8, 0, "cls    "}, {0x94D8, 0, "clh    "},
    {0x94E8, 0, "clt    "}, {0x94F8, 0, "cli    "}, {0x9508, 0, "ret    "},
    {0x9509, 0, "icall  "}, {0x9518, 0, "reti   "}, {0x9588, 0, "sleep  "},
    {0x95A8, 0, "wdr    "}, {0x95C8, 0, "lpm    "},
    {0x9C08, 0, "sec    "},  // bits 11 and 9 are not compared
    {0x9D08, 0, "ret    "},
    // check 2: one register, 1001 010d dddd ffff, opcode & 0x960F
    {0x9550, 0, "com    r21"},
    {0x94A1, 0, "neg    r10"},
    {0x9532, 0, "swap   r19"},
    {0x94C3, 0, "inc    r12"},
    {0x9595, 0, "asr    r25"},
    {0x9466, 0, "lsr    r6"},
    {0x95C7, 0, "ror    YL"},
    {0x943A, 0, "dec    r3"},
    {0x9D50, 0, "com    r21"},  // bit 11 is not compared
    // check 3: register pair and 6-bit immediate, 1001 011f KKpp KKKK, opcode & 0x9F00
    {0x969A, 0, "adiw   XL, 0x2A"},
    {0x9665, 0, "adiw   YL, 0x15"},
    {0x96CF, 0, "adiw   r24, 0x3F"},
    {0x9608, 0, "adiw   r24, 0x08"},  // check 1 matched "sec" first
    {0x9779, 0, "sbiw   ZL, 0x19"},
    {0x97A6, 0, "sbiw   YL, 0x26"},
    // check 4: loads and stores, 1001 00sd dddd ffff, opcode & 0x9E0F
    {0x9150, 0, "lds    r21, 0xA5C3", 0xA5C3, true},
    {0x9111, 0, "ld     r17, Z+"},
    {0x9162, 0, "ld     r22, -Z"},
    {0x9099, 0, "ld     r9, Y+"},
    {0x91BA, 0, "ld     XH, -Y"},
    {0x914C, 0, "ld     r20, X"},
    {0x905D, 0, "ld     r5, X+"},
    {0x91EE, 0, "ld     ZL, -X"},
    {0x90EF, 0, "pop    r14"},
    {0x92A0, 0, "sts    0x5A3C, r10", 0x5A3C, true},
    {0x9321, 0, "st     Z+, r18"},
    {0x9272, 0, "st     -Z, r7"},
    {0x93D9, 0, "st     Y+, YH"},
    {0x92CA, 0, "st     -Y, r12"},
    {0x937C, 0, "st     X, r23"},
    {0x924D, 0, "st     X+, r4"},
    {0x93AE, 0, "st     -X, XL"},
    {0x92BF, 0, "push   r11"},
    // check 5: I/O bits, 1001 10ff AAAA Abbb, opcode & 0xBF00
    {0x98AA, 0, "cbi    PORTC, 2"},
    {0x9955, 0, "sbic   UCR, 5"},
    {0x9ACE, 0, "sbi    PINA, 6"},
    {0x9B31, 0, "sbis   ?0x06?, 1"},
    // no form
    {0x940C, 0, ""}, {0x95E8, 0, ""}, {0x9003, 0, ""}, {0x9E00, 0, ""},
    // A000 to EFFF, check 1: in and out, 1011 fAAd dddd AAAA, opcode & 0xB800
    {0xB702, 0, "in     r16, TCNT0"},
    {0xB49D, 0, "in     r9, TCNT1H"},
    {0xBB6E, 0, "out    EEARL, r22"},
    {0xBE5D, 0, "out    SPL, r5"},
    // check 2, opcode & 0xF000: displacement 32..63 (bit 13 set), rjmp, rcall, ldi
    {0xA100, 0, "ldd    r16, Z+32"},
    {0xA543, 0, "ldd    r20, Z+43"},
    {0xA89C, 0, "ldd    r9, Y+52"},
    {0xA3A6, 0, "std    Z+38, XL"},
    {0xAE59, 0, "std    Y+57, r5"},
    {0xC000, 0x0010, "rjmp   avr0011"},
    {0xCFFF, 0x0010, "rjmp   avr0010"},
    {0xC7FF, 0x0000, "rjmp   avr0800"},
    {0xC800, 0x0000, "rjmp   avrF801"},
    {0xCFFE, 0x0000, "rjmp   avrFFFF"},
    {0xC000, 0xFFFF, "rjmp   avr0000"},
    {0xC5A3, 0x0102, "rjmp   avr06A6"},
    {0xCA5C, 0x0F00, "rjmp   avr095D"},
    {0xD000, 0x0010, "rcall  avr0011"},
    {0xDFFE, 0x0100, "rcall  avr00FF"},
    {0xD3C5, 0x0040, "rcall  avr0406"},
    {0xE96C, 0, "ldi    r22, 0x9C"},
    {0xE5A3, 0, "ldi    XL, 0x53"},
    // F000 to FFFF, opcode & 0xFC00: branches on flag set and clear, 1111 0fkk kkkk ksss
    {0xF000, 0x0010, " brlo  avr0011"},
    {0xF200, 0x0002, " brlo  avrFFC3"},  // offset -64
    {0xF0A9, 0x0100, " breq  avr0116"},
    {0xF152, 0x0100, " brmi  avr012B"},
    {0xF1FB, 0x0020, " brvs  avr0060"},
    {0xF2AC, 0x0200, " brlt  avr01D6"},
    {0xF355, 0x0200, " brhs  avr01EB"},
    {0xF3FE, 0x0020, " brts  avr0020"},
    {0xF087, 0x0020, " brie  avr0031"},
    {0xF3F8, 0x0000, " brlo  avr0000"},
    {0xF3F1, 0x0000, " breq  avrFFFF"},
    {0xF4A8, 0x0100, " brsh  avr0116"},
    {0xF551, 0x0100, " brne  avr012B"},
    {0xF5FA, 0x0020, " brpl  avr0060"},
    {0xF6AB, 0x0200, " brvc  avr01D6"},
    {0xF754, 0x0200, " brge  avr01EB"},
    {0xF7FD, 0x0020, " brhc  avr0020"},
    {0xF486, 0x0020, " brtc  avr0031"},
    {0xF68F, 0x0040, " brid  avr0012"},
    // register bits, 1111 1ffd dddd xbbb
    {0xF955, 0, "bld    r21, 5"},
    {0xFAA2, 0, "bst    r10, 2"},
    {0xFD36, 0, "sbrc   r19, 6"},
    {0xFD3E, 0, "sbrc   r19, 6"},  // bit 3 is not examined
    {0xFEC3, 0, "sbrs   r12, 3"},
    {0xFFFF, 0, "sbrs   ZH, 7"},
};
// clang-format on

TEST(DecodeWord, EveryTableRow) {
    for (const Case& c : kCases) {
        char trace[48];
        std::snprintf(trace, sizeof trace, "opcode %04X at %04X", c.opcode, c.address);
        SCOPED_TRACE(trace);
        bool twoWords = !c.twoWords;
        EXPECT_EQ(std::string(DecodeWord(c.opcode, c.next, c.address, twoWords)), c.text);
        EXPECT_EQ(twoWords, c.twoWords);
    }
}

// The AT90S8515's I/O registers by address, as its data sheet lists them; every other
// address shows as ?0xNN?.
struct IoName {
    unsigned address;
    const char* name;
};
constexpr IoName kIoRegisters[] = {
    {0x3F, "SREG"},   {0x3E, "SPH"},    {0x3D, "SPL"},    {0x3B, "GIMSK"},  {0x3A, "GIFR"},
    {0x39, "TIMSK"},  {0x38, "TIFR"},   {0x35, "MCUCR"},  {0x33, "TCCR0"},  {0x32, "TCNT0"},
    {0x2F, "TCCR1A"}, {0x2E, "TCCR1B"}, {0x2D, "TCNT1H"}, {0x2C, "TCNT1L"}, {0x2B, "OCR1AH"},
    {0x2A, "OCR1AL"}, {0x29, "OCR1BH"}, {0x28, "OCR1BL"}, {0x25, "ICR1H"},  {0x24, "ICR1L"},
    {0x21, "WDTCR"},  {0x1F, "EEARH"},  {0x1E, "EEARL"},  {0x1D, "EEDR"},   {0x1C, "EECR"},
    {0x1B, "PORTA"},  {0x1A, "DDRA"},   {0x19, "PINA"},   {0x18, "PORTB"},  {0x17, "DDRB"},
    {0x16, "PINB"},   {0x15, "PORTC"},  {0x14, "DDRC"},   {0x13, "PINC"},   {0x12, "PORTD"},
    {0x11, "DDRD"},   {0x10, "PIND"},   {0x0F, "SPDR"},   {0x0E, "SPSR"},   {0x0D, "SPCR"},
    {0x0C, "UDR"},    {0x0B, "USR"},    {0x0A, "UCR"},    {0x09, "UBRR"},   {0x08, "ACSR"},
};

std::string IoNameAt(unsigned address) {
    for (const IoName& io : kIoRegisters)
        if (io.address == address) return io.name;
    char placeholder[8];
    std::snprintf(placeholder, sizeof placeholder, "?0x%02X?", address);
    return placeholder;
}

std::string RegisterName(unsigned r) {
    static const char* const kPointerHalves[] = {"XL", "XH", "YL", "YH", "ZL", "ZH"};
    return r >= 26 ? kPointerHalves[r - 26] : "r" + std::to_string(r);
}

std::string Decoded(unsigned opcode) {
    bool twoWords = false;
    return DecodeWord(static_cast<std::uint16_t>(opcode), 0, 0, twoWords);
}

// Every I/O address through in and out (1011 fAAd dddd AAAA), and the lower 32 through
// the bit instructions (1001 10ff AAAA Abbb), with register and bit changing alongside.
TEST(DecodeWord, EveryIoAddressByName) {
    for (unsigned a = 0; a < 64; a++) {
        SCOPED_TRACE("I/O address " + std::to_string(a));
        const unsigned d = 31 - a % 32, b = a % 8;
        const unsigned inOut = ((a & 0x30) << 5) | (d << 4) | (a & 0x0F);
        EXPECT_EQ(Decoded(0xB000 | inOut), "in     " + RegisterName(d) + ", " + IoNameAt(a));
        EXPECT_EQ(Decoded(0xB800 | inOut), "out    " + IoNameAt(a) + ", " + RegisterName(d));
        if (a < 32) {
            const std::string operands = IoNameAt(a) + ", " + std::to_string(b);
            EXPECT_EQ(Decoded(0x9800 | a << 3 | b), "cbi    " + operands);
            EXPECT_EQ(Decoded(0x9B00 | a << 3 | b), "sbis   " + operands);
        }
    }
}

// Over all 65536 words: the text fits the 20-column field with room to spare, only lds
// and sts (1001 00s0 xxxx 0000) take a second word, and only words of 9000 to 9FFF can
// match no form.
TEST(DecodeWord, EveryWordKeepsTheLayout) {
    for (unsigned w = 0; w <= 0xFFFF; w++) {
        const auto opcode = static_cast<std::uint16_t>(w);
        bool twoWords = false;
        const char* text = DecodeWord(opcode, 0x1234, 0x0800, twoWords);
        const bool direct = (opcode & 0xFE0F) == 0x9000 || (opcode & 0xFE0F) == 0x9200;
        ASSERT_LE(std::strlen(text), 18u) << std::hex << w;
        ASSERT_EQ(twoWords, direct) << std::hex << w;
        if ((opcode & 0xF000) != 0x9000) {
            ASSERT_NE(text[0], '\0') << std::hex << w;
        }
    }
}

}  // namespace
