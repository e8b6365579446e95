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
    // 0000 to 8FFF, check 1: two registers, opcode & 0xFC00
    {0x0000, 0, "nop    "},
    {0x0101, 0, "nop    "},
    {0x03FF, 0, "nop    "},
    {0x0412, 0, "cpc    r1, r2"},
    {0x0411, 0, "cpc    r1, r1"},
    {0x0812, 0, "sbc    r1, r2"},
    {0x0C12, 0, "add    r1, r2"},
    {0x0C11, 0, "lsl    r1"},
    {0x0C01, 0, "add    r0, r1"},
    {0x0C00, 0, "lsl    r0"},
    {0x0E3F, 0, "add    r3, ZH"},
    {0x0FFF, 0, "lsl    ZH"},
    {0x1012, 0, "cpse   r1, r2"},
    {0x1412, 0, "cp     r1, r2"},
    {0x1812, 0, "sub    r1, r2"},
    {0x1C12, 0, "adc    r1, r2"},
    {0x1C11, 0, "rol    r1"},
    {0x2012, 0, "and    r1, r2"},
    {0x2011, 0, "tst    r1"},
    {0x2412, 0, "eor    r1, r2"},
    {0x2411, 0, "clr    r1"},
    {0x2400, 0, "clr    r0"},
    {0x2812, 0, "or     r1, r2"},
    {0x2811, 0, "or     r1, r1"},
    {0x2C12, 0, "mov    r1, r2"},
    {0x2C00, 0, "mov    r0, r0"},
    // check 2: register 16..31 and 8-bit immediate, opcode & 0xF000
    {0x3F0F, 0, "cpi    r16, 0xFF"},
    {0x4A5B, 0, "sbci   r21, 0xAB"},
    {0x5123, 0, "subi   r18, 0x13"},
    {0x6FF0, 0, "ori    ZH, 0xF0"},
    {0x7A5C, 0, "andi   r21, 0xAC"},
    // check 3: indirect through Z and Y, opcode & 0x8208, displacement 0..31
    {0x8000, 0, "ld     r0, Z"},
    {0x8001, 0, "ldd    r0, Z+1"},
    {0x81A8, 0, "ld     XL, Y"},
    {0x8C0F, 0, "ldd    r0, Y+31"},
    {0x8210, 0, "st     Z, r1"},
    {0x8615, 0, "std    Z+13, r1"},
    {0x83F8, 0, "st     Y, ZH"},
    {0x8E0F, 0, "std    Y+31, r0"},
    // 9000 to 9FFF, check 1: no operands, opcode & 0x95FF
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
    // check 2: one register, opcode & 0x960F
    {0x9450, 0, "com    r5"},
    {0x9511, 0, "neg    r17"},
    {0x95E2, 0, "swap   ZL"},
    {0x9403, 0, "inc    r0"},
    {0x9475, 0, "asr    r7"},
    {0x95F6, 0, "lsr    ZH"},
    {0x9587, 0, "ror    r24"},
    {0x94AA, 0, "dec    r10"},
    {0x9C00, 0, "com    r0"},  // bit 11 is not compared
    // check 3: register pair and 6-bit immediate, opcode & 0x9F00
    {0x9630, 0, "adiw   ZL, 0x00"},
    {0x96CF, 0, "adiw   r24, 0x3F"},
    {0x9608, 0, "adiw   r24, 0x08"},  // check 1 matched "sec" first
    {0x9715, 0, "sbiw   XL, 0x05"},
    {0x97FF, 0, "sbiw   ZL, 0x3F"},
    // check 4: loads and stores, opcode & 0x9E0F
    {0x9000, 0, "lds    r0, 0x0060", 0x0060, true},
    {0x9011, 0, "ld     r1, Z+"},
    {0x9022, 0, "ld     r2, -Z"},
    {0x9039, 0, "ld     r3, Y+"},
    {0x904A, 0, "ld     r4, -Y"},
    {0x91AC, 0, "ld     XL, X"},
    {0x905D, 0, "ld     r5, X+"},
    {0x906E, 0, "ld     r6, -X"},
    {0x91FF, 0, "pop    ZH"},
    {0x93F0, 0, "sts    0xABCD, ZH", 0xABCD, true},
    {0x9271, 0, "st     Z+, r7"},
    {0x9282, 0, "st     -Z, r8"},
    {0x9299, 0, "st     Y+, r9"},
    {0x92AA, 0, "st     -Y, r10"},
    {0x92BC, 0, "st     X, r11"},
    {0x92CD, 0, "st     X+, r12"},
    {0x92DE, 0, "st     -X, r13"},
    {0x93FF, 0, "push   ZH"},
    // check 5: I/O bits, opcode & 0xBF00
    {0x9800, 0, "cbi    ?0x00?, 0"},
    {0x99C9, 0, "sbic   PINA, 1"},
    {0x9A38, 0, "sbi    ?0x07?, 0"},
    {0x9AC0, 0, "sbi    PORTB, 0"},
    {0x9BFF, 0, "sbis   EEARH, 7"},
    // no form
    {0x940C, 0, ""}, {0x95E8, 0, ""}, {0x9003, 0, ""}, {0x9E00, 0, ""},
    // A000 to EFFF, check 1: in and out, opcode & 0xB800
    {0xB03F, 0, "in     r3, SPDR"},
    {0xB020, 0, "in     r2, ?0x00?"},
    {0xB000, 0, "in     r0, ?0x00?"},
    {0xBFFF, 0, "out    SREG, ZH"},
    {0xBE3F, 0, "out    SREG, r3"},
    // check 2, opcode & 0xF000: displacement 32..63, rjmp, rcall, ldi
    {0xA000, 0, "ldd    r0, Z+32"},
    {0xAC0F, 0, "ldd    r0, Y+63"},
    {0xA210, 0, "std    Z+32, r1"},
    {0xA208, 0, "std    Y+32, r0"},
    {0xC000, 0x0010, "rjmp   avr0011"},
    {0xCFFF, 0x0010, "rjmp   avr0010"},
    {0xC7FF, 0x0000, "rjmp   avr0800"},
    {0xC800, 0x0000, "rjmp   avrF801"},
    {0xCFFE, 0x0000, "rjmp   avrFFFF"},
    {0xC000, 0xFFFF, "rjmp   avr0000"},
    {0xD000, 0x0010, "rcall  avr0011"},
    {0xDFFE, 0x0100, "rcall  avr00FF"},
    {0xE5A3, 0, "ldi    XL, 0x53"},
    {0xEFFF, 0, "ldi    ZH, 0xFF"},
    // F000 to FFFF, opcode & 0xFC00: branches on flag set and clear, register bits
    {0xF000, 0x0010, " brlo  avr0011"},
    {0xF001, 0x0010, " breq  avr0011"},
    {0xF20A, 0x0100, " brmi  avr00C2"},
    {0xF013, 0x0020, " brvs  avr0023"},
    {0xF1FC, 0x0010, " brlt  avr0050"},
    {0xF025, 0x0020, " brhs  avr0025"},
    {0xF036, 0x0020, " brts  avr0027"},
    {0xF047, 0x0020, " brie  avr0029"},
    {0xF3F8, 0x0000, " brlo  avr0000"},
    {0xF3F1, 0x0000, " breq  avrFFFF"},
    {0xF400, 0x0020, " brsh  avr0021"},
    {0xF7F9, 0x0010, " brne  avr0010"},
    {0xF402, 0x0000, " brpl  avr0001"},
    {0xF40B, 0x0020, " brvc  avr0022"},
    {0xF7FC, 0x0020, " brge  avr0020"},
    {0xF415, 0x0020, " brhc  avr0023"},
    {0xF41E, 0x0020, " brtc  avr0024"},
    {0xF427, 0x0020, " brid  avr0025"},
    {0xF800, 0, "bld    r0, 0"},
    {0xF9F3, 0, "bld    ZH, 3"},
    {0xFA07, 0, "bst    r0, 7"},
    {0xFC08, 0, "sbrc   r0, 0"},  // bit 3 is not examined
    {0xFE0F, 0, "sbrs   r0, 7"},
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
