// Called labels become "sub" labels throughout the instruction lines.
#include <algorithm>
#include <bitset>
#include <cstring>

#include "disassembler.h"

namespace {

constexpr char callKey[] = "call\tavr";  // in call and rcall lines only
constexpr std::size_t labelLength = 7;   // "avr" and four hexadecimal digits

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The address of the label "avrXXXX" that starts at `at`, or -1.
inline long LabelAt(const std::string& line, std::size_t at) {
    if (at + labelLength > line.size() || line[at] != 'a' || line[at + 1] != 'v' ||
        line[at + 2] != 'r')
        return -1;
    long value = 0;
    for (std::size_t i = at + 3; i < at + labelLength; ++i) {
        const int digit = HexDigit(line[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Labels stand only at the start of a line and as the first operand, after
// the mnemonic: "avr0012:\trjmp\tavr0010\t\t; ..." or "\t\trcall\tavr0010...".
std::size_t OperandStart(const std::string& line) {
    const std::size_t text = line[0] == '\t' ? 1 : labelLength + 1;  // after the prefix
    const std::size_t tab = line.find('\t', text + 1);
    return tab == std::string::npos ? line.size() : tab + 1;
}

}  // namespace

// Renaming one called label at a time would rescan every line per called
// address; collecting the called labels first and rewriting each line once
// gives the same listing in linear time. Both places of a line are renamed,
// so a routine whose first instruction branches to itself still names a
// label that the listing defines.
void Disassembler::RelabelSubroutines() {
    std::bitset<65536> called;
    for (const std::string& line : lines) {
        const std::size_t at = line.find(callKey);
        if (at == std::string::npos) continue;
        const long label = LabelAt(line, at + 5);
        if (label >= 0) called.set(static_cast<std::size_t>(label));
    }
    if (called.none()) return;
    for (std::string& line : lines) {
        for (const std::size_t at : {std::size_t{0}, OperandStart(line)}) {
            const long label = LabelAt(line, at);
            if (label >= 0 && called.test(static_cast<std::size_t>(label)))
                std::copy_n("sub", 3, &line[at]);
        }
    }
}
