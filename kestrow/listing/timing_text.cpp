#include "timing_text.h"

#include <cstring>

#include "registry.h"

namespace {

// The I/O address of SREG on every core: out to it writes every flag.
constexpr std::uint8_t sregIo = 0x3F;

char* WriteNumber(char* out, unsigned n) {
    if (n >= 10) *out++ = static_cast<char>('0' + n / 10);
    *out++ = static_cast<char>('0' + n % 10);
    return out;
}

}  // namespace

PartTiming TimingOfPart(const Part& part) {
    // A program counter wider than 16 bits: flash beyond 64 Ki words.
    // A form either assembler refuses for the part is one the part lacks: avr-as
    // takes elpm for every avr5 part, avra ldd for the reduced core.
    return {CoreOfFamily(part.family), part.flashWords > 0x10000, part.lacking | part.gnuLacking,
            part.OptionalForms()};
}

char* WriteTiming(char* out, const Line& line, const PartTiming& part, std::uint16_t next) {
    std::memcpy(out, "\t; ", 3);
    out += 3;
    const CoreCycles cycles =
        part.lacking.test(line.form) ? absent : CyclesOn(line.form, part.core);
    switch (cycles.rule) {
        case CycleRule::kFixed:
            out = WriteNumber(out, cycles.n);
            break;
        case CycleRule::kTwoCases:
            out = WriteNumber(out, cycles.n);
            *out++ = '/';
            out = WriteNumber(out, cycles.second);
            break;
        case CycleRule::kSkip:
            out = WriteNumber(out, cycles.n);
            *out++ = '-';
            out =
                WriteNumber(out, cycles.n + FactsOf(FirstAcceptingForm(next, part.optional)).words);
            break;
        case CycleRule::kWidePc:
            out = WriteNumber(out, cycles.n + (part.widePc ? 1u : 0u));
            break;
        case CycleRule::kUnstated:
            *out++ = '-';
            break;
        case CycleRule::kAbsent:  // nor any flags
            std::memcpy(out, "n/a", 3);
            return out + 3;
    }
    const std::uint8_t flags = line.form == FormId::kOut && line.operands.a == sregIo
                                   ? allFlags
                                   : TimingOf(line.form).flags;
    if (flags != 0) *out++ = ' ';
    for (std::size_t i = 0; i < flagLetters.size(); ++i)
        if (flags >> (7 - i) & 1) *out++ = flagLetters[i];
    return out;
}
