// The lines of a readable listing (avra syntax) as the ground-truth test reads
// them: the flash words each covers, whether it shows instructions or data, its
// label, its vector name and the quoted runs of a .db row.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct ListedLine {
    // kLeftOut: a stretch of words said to be left out (erased, or not in the file).
    enum Kind { kCode, kData, kLeftOut, kNone } kind = kCode;
    unsigned word = 0, words = 1;
    std::string label, mnemonic, operands, vector, text;
    struct Run {
        unsigned byte;  // flash byte address of its first character
        std::string text;
    };
    std::vector<Run> runs;  // of a .db row: the text between each pair of quotes
};

class ListedLines {
public:
    // The lines up to the EEPROM's, by word address.
    explicit ListedLines(const std::string& listing);
    const std::vector<ListedLine>& lines() const { return lines_; }
    // The line that shows the word, or null.
    const ListedLine* At(unsigned word) const;
    ListedLine::Kind KindAt(unsigned byte) const;  // kNone where no line shows it

private:
    std::vector<ListedLine> lines_;
};

}  // namespace test_support
