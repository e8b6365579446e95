// The round trip: the listing must assemble with avra to the very image it
// came from. Each rule answers something avra does.
#include <algorithm>
#include <bitset>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "disassembler.h"
#include "format_text.h"

void Disassembler::TrimErasedEeprom() {
    // Trailing erased bytes are what avra leaves unwritten anyway.
    while (!eeprom.empty() && eeprom.back() == 0xFF) eeprom.pop_back();
}

bool Disassembler::RoundTripPossible() {
    if (settings.syntax != &AvraSyntax() || part.avraKnows) return true;
    Report(std::string("--round-trip: avra does not know the ") + part.name +
           "; with --syntax=gnu the listing is for avr-gcc, which does");
    return false;
}

bool Disassembler::EepromFits() {
    if (eeprom.size() <= part.eepromBytes) return true;
    Report(std::to_string(eeprom.size()) + " bytes of EEPROM data do not fit the " +
           std::to_string(part.eepromBytes) + " bytes of EEPROM of the " + part.name);
    return false;
}

// A line stays as it is unless avra would refuse it or assemble other words:
//   - no form takes the word, or avra refuses the form for the part;
//   - a relative destination wraps around the end of the flash: avra refuses
//     a branch that wraps, and rjmp and rcall wrap in avra only on parts of
//     4K words (by its own idea of their size) and elsewhere assemble another
//     offset;
//   - a jmp or call has destination bits set that its line does not show;
//   - the second word of a two-word instruction lies past the image or the
//     flash: avra would write a word the image does not hold.
// Such a line becomes one .dw line per word it has in the image. Then every
// destination that no line defines is written as a number, which avra takes
// as the same word address.
void Disassembler::RoundTrip() {
    const Syntax& syntax = *settings.syntax;
    std::bitset<256> refused = FormPositions(part.*syntax.lacking);
    refused.set(forms.unknown);
    const std::uint32_t listed = std::min(wordCount, part.flashWords);
    const bool lowRegistersRefused = syntax.reducedCoreRefusesLowRegisters && part.ReducedCore();
    const auto exact = [&](const Line& line) {
        if (line.data) return true;  // written as the bytes they are
        if (refused.test(line.form)) return false;
        const std::uint16_t first = ReadWord(image.data() + 2 * line.address);
        const std::uint8_t fields = Forms()[line.form].registerFields;
        if (lowRegistersRefused && (((fields & kFieldD5) && !(first & 0x0100)) ||
                                    ((fields & kFieldR5) && !(first & 0x0200))))
            return false;
        if (line.words == 2 && static_cast<std::uint32_t>(line.address) + 1 >= listed) return false;
        switch (Forms()[line.form].kind) {
            case FormKind::kBranch:
            case FormKind::kRelativeJump: {
                const std::int32_t offset = Forms()[line.form].kind == FormKind::kBranch
                                                ? Instruction::Offset7(first)
                                                : Instruction::Offset12(first);
                const std::int32_t destination = line.address + offset;
                return destination >= 0 &&
                       static_cast<std::uint32_t>(destination) < part.flashWords;
            }
            case FormKind::kFar:
                return Instruction::FarAddress(first,
                                               ReadWord(image.data() + 2 * line.address + 2)) ==
                       static_cast<std::uint32_t>(line.target);
            default:
                return true;
        }
    };

    std::vector<Line> rewritten;
    rewritten.reserve(lines.size() + 16);
    AddressSet starts(part.flashWords);  // the word addresses where a line begins
    for (const Line& line : lines) {
        if (exact(line)) {
            rewritten.push_back(line);
            if (line.address >= 0) starts.set(static_cast<std::size_t>(line.address));
            continue;
        }
        for (std::int32_t a = line.address; a < line.address + line.words; ++a) {
            if (static_cast<std::uint32_t>(a) >= listed) break;
            rewritten.push_back(DataWordLine(a, a == line.address ? TextOf(line) : ""));
            starts.set(static_cast<std::size_t>(a));
        }
        rewritten.back().returns = line.returns;  // separators as in the readable listing
    }
    for (Line& line : rewritten) {
        if (line.target < 0 || line.data ||
            (labelFlags.test(static_cast<std::size_t>(line.target)) && starts.test(line.target)))
            continue;
        // "avr0123" or "sub0123" becomes "0x0123", or the byte address "0x0246"
        // where numbers count bytes.
        const std::string_view old = TextOf(line);
        const std::size_t operand = OperandStart(old);
        const std::size_t digits = old.find('\t', operand) - operand - 3;
        std::string numeric(old.substr(0, operand));
        char number[12] = "0x";
        numeric.append(number,
                       WriteHex(number + 2, static_cast<unsigned>(line.target) * syntax.addressUnit,
                                static_cast<int>(digits)));
        numeric += old.substr(operand + 3 + digits);
        line.start = static_cast<std::uint32_t>(text.size());
        line.length = static_cast<std::uint32_t>(numeric.size());
        text.Append(numeric);
    }
    lines.swap(rewritten);
}

// One word as data, labelled as its address is: with the prefix of the line
// it replaces, or, for a second word, as the label flags and calls say.
Line Disassembler::DataWordLine(std::int32_t address, std::string_view replaced) {
    char label[9];
    const std::string prefix(
        !replaced.empty() ? replaced.substr(0, replaced[0] == '\t' ? 1 : replaced.find('\t'))
        : WriteLabel(label, address) ? std::string_view(label, labelPrefixLength)
                                     : std::string_view("\t"));
    const std::uint16_t word = ReadWord(image.data() + 2 * address);
    char data[] = "\t0x0000";
    WriteHexOfWidth<4>(data + 3, word);
    Line line;
    line.address = address;
    line.words = 1;
    line.form = forms.unknown;
    line.start = static_cast<std::uint32_t>(text.size());
    text.Append(prefix);
    text.Append("\t");
    text.Append(settings.syntax->words);
    text.Append(data);
    text.Append(WordComment(address, word));
    text.Append("\n");
    line.length = static_cast<std::uint32_t>(text.size()) - line.start;
    return line;
}
