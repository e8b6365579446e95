/*
 * Turns register pairs and I/O addresses into the names a line shows, and gives an instruction its
 * starting state. A context looks an address up in its own table and, finding no name, writes the
 * number into one buffer that all contexts share. A new Instruction points to the historic
 * context, which IoRegisterName also asks.
 */
#include "instruction.h"

#include "format_text.h"

// Exactly the names that the listing header defines with .def and .equ.
const char registerNames[32][20] = {
    "r0",  "r1",  "r2",  "r3",  "r4",  "r5",  "r6",  "r7",  "r8",  "r9",  "r10",
    "r11", "r12", "r13", "r14", "r15", "r16", "r17", "r18", "r19", "r20", "r21",
    "r22", "r23", "r24", "r25", "XL",  "XH",  "YL",  "YH",  "ZL",  "ZH",
};

const char ioRegisterNames[19][20] = {
    "PIND", "DDRD",  "PORTD", "PINC", "DDRC",  "PORTC", "PINB", "DDRB", "PORTB", "PINA",
    "DDRA", "PORTA", "EECR",  "EEDR", "EEARL", "EEARH", "SPL",  "SPH",  "SREG",
};

// Holds the longest result, two prefix characters, four digits and the null; the next unnamed
// address overwrites it.
char ioNameBuffer[8];

const char* DecodeContext::IoName(std::uint16_t a) const {
    if (a < 64 && ioNames[a]) return ioNames[a];
    char* at = ioNameBuffer;
    for (const char* p = ioNumberPrefix; *p && at < ioNameBuffer + 2; ++p) *at++ = *p;
    *WriteHex(at, a, 2) = '\0';
    return ioNameBuffer;
}

const char* DecodeContext::PairName(std::uint16_t n) const {
    static const char highLow[16][8] = {
        "r1:r0",   "r3:r2",   "r5:r4",   "r7:r6",   "r9:r8",   "r11:r10", "r13:r12", "r15:r14",
        "r17:r16", "r19:r18", "r21:r20", "r23:r22", "r25:r24", "XH:XL",   "YH:YL",   "ZH:ZL"};
    // n runs from 0 to 15: 13 gives "XL" or "XH:XL".
    return pairsByLowRegister ? registerNames[2 * n] : highLow[n];
}

namespace {

// The name the historic header gives I/O address a, or null.
const char* HistoricIoName(std::uint16_t a) {
    if (a >= 0x10 && a <= 0x1F) return ioRegisterNames[a - 0x10];
    // These names follow the first sixteen, so 0x3F gives entry 18, "SREG".
    if (a >= 0x3D && a <= 0x3F) return ioRegisterNames[16 + (a - 0x3D)];
    return nullptr;
}

}  // namespace

const DecodeContext& HistoricContext() {
    // Built on the first call and kept, so instructions can hold its address.
    static const DecodeContext historic = [] {
        DecodeContext c;
        for (std::uint16_t a = 0; a < 64; ++a) c.ioNames[a] = HistoricIoName(a);
        return c;
    }();
    return historic;
}

Instruction::Instruction() : target(-1), context(&HistoricContext()) {
    text[0] = '\0';  // empty until the first word it accepts
}

const char* Instruction::Result(std::int32_t& target_out) {
    target_out = target;
    return text;
}

const char* Instruction::IoRegisterName(std::uint16_t a) {
    return HistoricContext().IoName(a);
}
