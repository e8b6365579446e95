// The instruction facts file read on its own, to check the counts and flags that
// --cycles writes: it shares nothing with the table built into the program.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace timing_oracle {

// The cores in the facts' columns.
enum Core : std::size_t { kAvrE, kAvrXm, kAvrXt, kAvrRc };

struct FactsRow {
    std::string mnemonic, operands, flags;
    std::uint16_t ones = 0, zeros = 0;
    bool equalRegisters = false;  // '=' bits: Rr is Rd (lsl, rol, tst, clr)
    std::array<std::string, 4> cycles;

    bool Takes(std::uint16_t w) const {
        if ((w & ones) != ones || (w & zeros) != 0) return false;
        const unsigned d = (w >> 4) & 0x1F, r = (w & 0xF) | ((w >> 5) & 0x10);
        return !equalRegisters || d == r;
    }
    bool IsSkip() const {
        for (const std::string& c : cycles)
            if (c.find('-') != std::string::npos && c != "-") return true;
        return false;
    }
};

inline std::vector<FactsRow> ReadFacts() {
    std::ifstream in(KESTROW_TIMING_FACTS);
    std::vector<FactsRow> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        if (fields.size() != 9) continue;
        FactsRow row;
        row.mnemonic = fields[0];
        row.operands = fields[1];
        row.flags = fields[4];
        std::string bits;
        for (const char c : fields[3])
            if (c != ' ') bits += c;
        for (std::size_t i = 0; i < 16; ++i) {
            const auto bit = static_cast<std::uint16_t>(1u << (15 - i));
            if (bits[i] == '1') row.ones |= bit;
            if (bits[i] == '0') row.zeros |= bit;
            if (bits[i] == '=') row.equalRegisters = true;
        }
        for (std::size_t c = 0; c < 4; ++c) row.cycles[c] = fields[5 + c];
        rows.push_back(row);
    }
    return rows;
}

// The rows of the mnemonic that take the word: one, for every form kestrow decodes.
inline std::vector<const FactsRow*> RowsFor(const std::vector<FactsRow>& rows,
                                            const std::string& mnemonic, std::uint16_t word) {
    std::vector<const FactsRow*> found;
    for (const FactsRow& row : rows)
        if (row.mnemonic == mnemonic && row.Takes(word)) found.push_back(&row);
    return found;
}

struct Situation {
    Core core;
    bool widePc;             // more than 64 Ki words of flash
    bool partLacks = false;  // the part has no such instruction
    unsigned skipped = 1;    // words of the instruction after a skip
};

// What the line's comment says by the facts: the count on the core, then the
// changed flags. The manual sets S on the shifts and rotates, which the facts
// leave out, and out to SREG (I/O 0x3F) writes every flag.
inline std::string Expected(const FactsRow& row, std::uint16_t word, const Situation& s) {
    const std::string text = row.cycles[s.core];
    if (s.partLacks || text == "n/a") return "n/a";
    std::string count = text;
    const std::size_t mark = text.find_first_of("/-+");
    if (text != "-" && mark != std::string::npos) {
        const unsigned n = static_cast<unsigned>(std::stoul(text.substr(0, mark)));
        if (row.IsSkip()) {
            count = std::to_string(n) + "-" + std::to_string(n + s.skipped);
        } else if (text[mark] == '+') {
            count = std::to_string(n + (s.widePc ? 1 : 0));
        }
    }
    std::string flags = row.flags;
    const bool shift = row.operands == "Rd" &&
                       (row.mnemonic == "lsl" || row.mnemonic == "rol" || row.mnemonic == "ror" ||
                        row.mnemonic == "asr" || row.mnemonic == "lsr");
    if (shift) flags[3] = 'S';
    const bool outToSreg = row.mnemonic == "out" && (((word >> 5) & 0x30) | (word & 0xF)) == 0x3F;
    if (outToSreg) flags = "ITHSVNZC";
    std::string letters;
    for (const char c : flags)
        if (c != '-') letters += c;
    return letters.empty() ? count : count + " " + letters;
}

// An instruction line of a listing: its address, mnemonic, words and the last
// comment, which --cycles adds.
struct TimedLine {
    unsigned address = 0;
    std::string mnemonic;
    std::vector<std::uint16_t> words;
    std::string timing;
};

inline std::vector<TimedLine> TimedLines(const std::string& listing) {
    std::vector<TimedLine> lines;
    std::stringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '.') continue;
        std::size_t at = line[0] == '\t' ? 0 : line.find(':');
        if (at == std::string::npos) continue;
        at = line.find_first_not_of("\t:", at);
        const std::size_t comment = line.find("; ");
        if (at == std::string::npos || comment == std::string::npos || line[at] == '.') continue;
        TimedLine timed;
        timed.mnemonic = line.substr(at, line.find_first_of("\t", at) - at);
        if (timed.mnemonic == "unknown") continue;
        std::stringstream fields(line.substr(comment + 2));
        fields >> std::hex >> timed.address;
        for (unsigned w; fields.peek() == ' ' && fields >> w;)
            timed.words.push_back(static_cast<std::uint16_t>(w));
        const std::size_t last = line.rfind("\t; ");
        if (last != std::string::npos && last > comment) timed.timing = line.substr(last + 3);
        lines.push_back(timed);
    }
    return lines;
}

}  // namespace timing_oracle
