#include "timing_text.h"

#include <cstring>

#include "format_text.h"
#include "registry.h"
#include "timing.h"

namespace {

// The I/O address of SREG on every core: out to it writes every flag.
constexpr std::uint8_t sregIo = 0x3F;

}  // namespace

// The longest piece, "\t; 1/2 ITHSVNZC", has 15 characters.
void TimingText::Piece::Add(std::string_view text) {
    std::memcpy(chars.data() + size, text.data(), text.size());
    size = static_cast<std::uint8_t>(size + text.size());
}
void TimingText::Piece::AddNumber(unsigned n) {
    size = static_cast<std::uint8_t>(
        format_detail::WriteDecimal(chars.data() + size, static_cast<int>(n)) - chars.data());
}
void TimingText::Piece::AddFlags(std::uint8_t flags) {
    if (flags != 0) Add(" ");
    for (std::size_t i = 0; i < flagLetters.size(); ++i)
        if (flags >> (7 - i) & 1) Add(flagLetters.substr(i, 1));
}

TimingText::Piece TimingText::Count(const CoreCycles& cycles, bool widePc) {
    Piece count;
    count.Add("\t; ");
    switch (cycles.rule) {
        case CycleRule::kFixed:
            count.AddNumber(cycles.n);
            break;
        case CycleRule::kTwoCases:
            count.AddNumber(cycles.n);
            count.Add("/");
            count.AddNumber(cycles.second);
            break;
        case CycleRule::kSkip:  // the second count follows from the next word
            count.AddNumber(cycles.n);
            count.Add("-");
            break;
        case CycleRule::kWidePc:
            count.AddNumber(cycles.n + (widePc ? 1u : 0u));
            break;
        case CycleRule::kUnstated:
            count.Add("-");
            break;
        case CycleRule::kAbsent:
            count.Add("n/a");
            break;
    }
    return count;
}

TimingText::TimingText(const Part& part) : optional_(part.OptionalForms()) {
    const Core core = CoreOfFamily(part.family);
    // A program counter wider than 16 bits: flash beyond 64 Ki words.
    const bool widePc = part.flashWords > 0x10000;
    // A form either assembler refuses for the part is one the part lacks: avr-as
    // takes elpm for every avr5 part, avra ldd for the reduced core.
    const FormSet lacking = part.lacking | part.gnuLacking;
    const auto cyclesOf = [&](FormId id) { return lacking.test(id) ? absent : CyclesOn(id, core); };
    for (std::size_t f = 0; f < formCount; ++f) {
        const auto id = static_cast<FormId>(f);
        const CoreCycles cycles = cyclesOf(id);
        FormText& text = texts_[f];
        text.head = Count(cycles, widePc);
        if (cycles.rule == CycleRule::kAbsent) continue;  // nor any flags
        if (cycles.rule == CycleRule::kSkip) text.skipFrom = cycles.n;
        (text.skipFrom ? text.tail : text.head).AddFlags(TimingOf(id).flags);
    }
    outToSreg_ = Count(cyclesOf(FormId::kOut), widePc);
    outToSreg_.AddFlags(allFlags);
}

char* TimingText::Write(char* out, const Line& line, std::uint16_t next) const {
    if (line.form == FormId::kOut && line.operands.a == sregIo) {
        std::memcpy(out, outToSreg_.chars.data(), outToSreg_.chars.size());
        return out + outToSreg_.size;
    }
    const FormText& text = texts_[static_cast<std::size_t>(line.form)];
    std::memcpy(out, text.head.chars.data(), text.head.chars.size());
    out += text.head.size;
    if (text.skipFrom == 0) return out;
    out = format_detail::WriteDecimal(
        out, static_cast<int>(text.skipFrom + FactsOf(FirstAcceptingForm(next, optional_)).words));
    std::memcpy(out, text.tail.chars.data(), text.tail.chars.size());
    return out + text.tail.size;
}
