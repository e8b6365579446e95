// Called labels become "sub" labels throughout the instruction lines.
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
long LabelAt(const std::string& line, std::size_t at) {
    if (line.compare(at, 3, "avr") != 0 || at + labelLength > line.size()) return -1;
    long value = 0;
    for (std::size_t i = at + 3; i < at + labelLength; ++i) {
        const int digit = HexDigit(line[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

// Renaming one called label at a time would rescan every line per called
// address; collecting the called labels first and rewriting each line once
// gives the same listing in linear time. Every occurrence in a line is
// renamed, so a routine whose first instruction branches to itself still
// names a label that the listing defines.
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
        for (std::size_t at = line.find("avr"); at != std::string::npos;
             at = line.find("avr", at + 3)) {
            const long label = LabelAt(line, at);
            if (label >= 0 && called.test(static_cast<std::size_t>(label)))
                line.replace(at, 3, "sub");
        }
    }
}
