/*
 * Turns a listing's text into records sorted by flash word and finds the record that covers a
 * given word or byte. The constructor tries each line as a left-out notice, then as a row of code
 * or data, and drops what fits neither. Lookups depend on that sort order and on each record's
 * word count, taken from the notice, from the encoding in the row's comment or, for .db, from the
 * operands.
 */
#include "listed_lines.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace test_support {

namespace {

// Upper-case hexadecimal digits only, `least` of them at least.
bool Hex(const std::string& digits, std::size_t least, unsigned& value) {
    // Six digits at most keep std::stoul in range; the callers ask for four at least, so it gets
    // no empty string.
    if (digits.size() < least || digits.size() > 6) return false;
    if (digits.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
    value = static_cast<unsigned>(std::stoul(digits, nullptr, 16));
    return true;
}

// "; 499 words of erased flash, from word 0001, are left out"
bool LeftOut(const std::string& text, ListedLine& line) {
    const std::string from = ", from word ", end = ", are left out";
    const std::size_t at = text.find(from);
    if (text.rfind("; ", 0) != 0 || at == std::string::npos || text.size() < end.size() ||
        text.compare(text.size() - end.size(), end.size(), end) != 0)
        return false;
    const std::size_t digits = at + from.size();
    if (std::sscanf(text.c_str(), "; %u words", &line.words) != 1 ||
        !Hex(text.substr(digits, text.size() - end.size() - digits), 4, line.word))
        return false;
    line.kind = ListedLine::kLeftOut;
    return true;
}

// The bytes of a .db row's operands, its quoted runs noted.
unsigned DbBytes(const std::string& operands, ListedLine& line) {
    unsigned count = 0;
    for (std::size_t at = 0; at < operands.size();) {
        if (operands[at] == ',' || operands[at] == ' ') {
            ++at;
        } else if (operands[at] == '"') {
            const std::size_t close = operands.find('"', at + 1);
            const std::string text = operands.substr(at + 1, close - at - 1);
            // The row's word must be set by now: at word 0034, operands "ab", 0x00 give a run at
            // byte 0x68 and a final count of 3.
            line.runs.push_back({2 * line.word + count, text});
            count += static_cast<unsigned>(text.size());
            at = close == std::string::npos ? operands.size() : close + 1;
        } else {
            ++count;
            at = std::min(operands.find(',', at), operands.size());
        }
    }
    return count;
}

// "avr0012:\tldi\tr24, 0x0A\t\t; 0012 E00A", "\t\t.db\t\"ab\", 0x00\t\t; 0034",
// "\t\tjmp\tavr0054\t\t; 0000 940C 0054\t; RESET"
bool Shows(const std::string& text, ListedLine& line) {
    const std::size_t comment = text.find("\t; ");
    if (comment == std::string::npos) return false;
    std::string head = text.substr(0, comment);
    if (!head.empty() && head[0] != '\t') {
        const std::size_t colon = head.find(":\t");
        if (colon == std::string::npos) return false;
        line.label = head.substr(0, colon);
        head.erase(0, colon + 1);
    }
    head.erase(0, head.find_first_not_of('\t'));
    const std::size_t tab = head.find('\t');
    line.mnemonic = head.substr(0, tab);
    line.operands = tab == std::string::npos ? "" : head.substr(tab + 1);
    // When nothing but tabs is left, npos + 1 wraps to 0 and the string is cleared.
    line.operands.erase(line.operands.find_last_not_of('\t') + 1);
    std::string tail = text.substr(comment + 3);
    const std::size_t name = tail.find("\t; ");
    if (name != std::string::npos) {
        line.vector = tail.substr(name + 3);
        tail.erase(name);
    }
    std::istringstream fields(tail);
    std::string address;
    fields >> address;
    if (line.mnemonic.empty() || !Hex(address, 4, line.word)) return false;
    line.words = 0;
    // After the address, each group of four digits is one encoded word, so 0000 940C 0054 counts
    // two; other text rejects the line.
    for (std::string word; fields >> word; ++line.words) {
        unsigned ignored = 0;
        if (word.size() != 4 || !Hex(word, 4, ignored)) return false;
    }
    line.kind = line.mnemonic[0] == '.' ? ListedLine::kData : ListedLine::kCode;
    // An odd byte count rounds up: 3 bytes cover 2 words.
    if (line.mnemonic == ".db") line.words = (DbBytes(line.operands, line) + 1) / 2;
    // A row whose comment holds just the address still covers its own word.
    line.words = std::max(line.words, 1u);
    return true;
}

}  // namespace

ListedLines::ListedLines(const std::string& listing) {
    std::istringstream lines(listing);
    for (std::string text; std::getline(lines, text);) {
        // EEPROM rows have addresses of their own, which would be mistaken for flash words.
        if (text == "\t\t.eseg" || text == "\t\t.exit") break;
        ListedLine line;
        line.text = text;
        if (LeftOut(text, line) || Shows(text, line)) lines_.push_back(line);
    }
    std::stable_sort(lines_.begin(), lines_.end(),
                     [](const ListedLine& a, const ListedLine& b) { return a.word < b.word; });
}

// Takes the last line that starts at or before the word, then tests its reach: a jmp at word 0
// answers for words 0 and 1. The pointer leads into lines_, so it must not outlive this object.
const ListedLine* ListedLines::At(unsigned word) const {
    auto after = std::upper_bound(lines_.begin(), lines_.end(), word,
                                  [](unsigned w, const ListedLine& line) { return w < line.word; });
    if (after == lines_.begin()) return nullptr;
    const ListedLine& line = *std::prev(after);
    return word < line.word + line.words ? &line : nullptr;
}

ListedLine::Kind ListedLines::KindAt(unsigned byte) const {
    const ListedLine* line = At(byte / 2);
    return line ? line->kind : ListedLine::kNone;
}

}  // namespace test_support
