#include "listing_judge.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>

namespace test_support {

const char* const kCheckFailed[kChecks] = {
    "function bytes not on instruction lines",
    "functions referred to without a label on their first word",
    "less than 99% of the data bytes on data lines",
    "labels on data rows where the code reads no table",
    "vector names outside the vector table",
    "strings not whole in one quoted run of one row",
    "binary tables with bytes inside quotes",
};

namespace {

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

std::string Fraction(std::size_t right, std::size_t all) {
    return std::to_string(right) + "/" + std::to_string(all);
}

using Owners = std::map<unsigned, std::string>;  // byte address: the symbol that holds it

bool IsCode(ListedLine::Kind kind) {
    return kind == ListedLine::kCode;
}
bool IsData(ListedLine::Kind kind) {
    return kind == ListedLine::kData || kind == ListedLine::kLeftOut;
}

// The owners' bytes the listing shows wrongly, a stretch at a time, with the line shown there.
std::size_t Shown(const Owners& owners, const ListedLines& listed, bool (*right)(ListedLine::Kind),
                  std::vector<std::string>& faults) {
    std::size_t count = 0;
    unsigned next = ~0u;
    for (const auto& [byte, owner] : owners) {
        if (right(listed.KindAt(byte))) {
            ++count;
            continue;
        }
        if (byte != next) {
            const ListedLine* line = listed.At(byte / 2);
            faults.push_back(owner + " from byte " + Hex(byte) + " on " +
                             (line ? "\"" + line->text + "\"" : "no line"));
        }
        next = byte + 1;
    }
    return count;
}

std::string CodeAndData(const FlashTruth& truth, const ListedLines& listed, Judgement& j) {
    Owners code, data;
    for (const FlashTruth::Function& f : truth.functions)
        for (unsigned b = f.start; b < f.start + f.size; ++b) code.emplace(b, f.name);
    for (const FlashTruth::Object& o : truth.objects)
        for (unsigned b = o.start; b < o.start + o.bytes.size(); ++b) data.emplace(b, o.name);
    for (const Span& s : truth.initialValues)
        for (unsigned b = s.start; b < s.end; ++b) data.emplace(b, ".data initial values");
    const std::size_t codeShown = Shown(code, listed, IsCode, j.faults[kCode]);
    std::vector<std::string> dataFaults;
    const std::size_t dataShown = Shown(data, listed, IsData, dataFaults);
    if (100 * dataShown < 99 * data.size()) j.faults[kData] = dataFaults;
    return "code " + Fraction(codeShown, code.size()) + ", data " +
           Fraction(dataShown, data.size());
}

std::string Labels(const FlashTruth& truth, const ListedLines& listed, Judgement& j) {
    std::map<unsigned, std::string> labels;
    for (const ListedLine& line : listed.lines())
        if (!line.label.empty()) labels[line.word] = line.label;
    std::map<unsigned, std::string> referred;  // word: the function that starts there
    for (const FlashTruth::Function& f : truth.functions)
        if (truth.references.count(f.start / 2)) referred.emplace(f.start / 2, f.name);
    for (const auto& [word, name] : referred) {
        if (!labels.count(word))
            j.faults[kLabels].push_back(name + " (" + Hex(word) + ", " + truth.references.at(word) +
                                        ")");
    }
    return "labels " + Fraction(referred.size() - j.faults[kLabels].size(), referred.size());
}

// A label on a data row names a table the code reads: an address it loads is
// in the row's first word. (A table of code addresses, .dw rows, may carry the
// label a switch's or a call's address load names.)
std::string LabelsOnData(const FlashTruth& truth, const ListedLines& listed, Judgement& j) {
    std::size_t count = 0;
    for (const ListedLine& line : listed.lines()) {
        if (line.label.empty() || line.kind != ListedLine::kData || line.mnemonic == ".dw")
            continue;
        ++count;
        const unsigned b = 2 * line.word;
        if (!truth.NotCode(b))
            j.faults[kLabelsOnData].push_back(line.label + " on code");
        else if (!truth.reads.count(b) && !truth.reads.count(b + 1))
            j.faults[kLabelsOnData].push_back(line.label + ", where the code reads nothing");
    }
    return "labelled data rows " + std::to_string(count) + " (" +
           std::to_string(j.faults[kLabelsOnData].size()) + " wrong)";
}

std::string VectorNames(const FlashTruth& truth, const ListedLines& listed, Judgement& j) {
    std::size_t count = 0;
    for (const ListedLine& line : listed.lines()) {
        if (line.vector.empty()) continue;
        ++count;
        bool inTable = false;
        for (const Span& v : truth.vectors) inTable |= v.Holds(2 * line.word);
        if (!inTable) j.faults[kVectors].push_back(line.vector + " at " + Hex(line.word));
    }
    return "vector names " + Fraction(count - j.faults[kVectors].size(), count) +
           " in the vector table";
}

// Printable text (tab, line feed and carriage return too) ending in its only
// zero byte: three characters at least, a letter or a digit among them.
bool IsString(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 4 || bytes.back() != 0) return false;
    bool alphanumeric = false;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        const std::uint8_t c = bytes[i];
        if ((c < 0x20 || c > 0x7E) && c != '\t' && c != '\n' && c != '\r') return false;
        alphanumeric |= std::isalnum(c) != 0;
    }
    return alphanumeric;
}

bool Quotable(std::uint8_t c) {
    return c >= 0x20 && c <= 0x7E && c != '"' && c != '\'' && c != '\\';
}

bool InsideARun(const ListedLine* line, unsigned first, const std::string& piece) {
    for (const ListedLine::Run& run : line ? line->runs : std::vector<ListedLine::Run>{}) {
        if (run.byte <= first && first + piece.size() <= run.byte + run.text.size() &&
            run.text.compare(first - run.byte, piece.size(), piece) == 0)
            return true;
    }
    return false;
}

constexpr std::size_t kLongestOnOneRow = 80;  // characters

// Whether each stretch of the string between characters no assembler quotes
// stands inside one quoted run, all of them on the row the string begins on
// (a longer string may go on over rows; its zero byte may stand on the next
// row, where a table begins in its word).
bool WholeInQuotes(const FlashTruth::Object& s, const ListedLines& listed) {
    const bool oneRow = s.bytes.size() <= kLongestOnOneRow + 1;
    const ListedLine* row = listed.At(s.start / 2);
    const unsigned end = s.start + static_cast<unsigned>(s.bytes.size());
    if (oneRow && (!row || end - 1 > 2 * (row->word + row->words))) return false;
    for (unsigned at = s.start; at + 1 < end;) {
        std::string piece;
        for (; at + 1 < end && Quotable(s.bytes[at - s.start]); ++at)
            piece += static_cast<char>(s.bytes[at - s.start]);
        const unsigned first = at - static_cast<unsigned>(piece.size());
        if (!piece.empty() && !InsideARun(oneRow ? row : listed.At(first / 2), first, piece))
            return false;
        if (piece.empty()) ++at;
    }
    return true;
}

std::string Text(const FlashTruth& truth, const ListedLines& listed, Judgement& j) {
    std::size_t strings = 0, tables = 0;
    for (const FlashTruth::Object& o : truth.objects) {
        if (IsString(o.bytes)) {
            ++strings;
            if (!WholeInQuotes(o, listed)) j.faults[kStrings].push_back(o.name);
            continue;
        }
        ++tables;
        bool quoted = false;
        for (const ListedLine& line : listed.lines())
            for (const ListedLine::Run& run : line.runs)
                quoted |=
                    run.byte < o.start + o.bytes.size() && o.start < run.byte + run.text.size();
        if (quoted) j.faults[kTables].push_back(o.name);
    }
    return "strings whole " + Fraction(strings - j.faults[kStrings].size(), strings) +
           ", tables out of quotes " + Fraction(tables - j.faults[kTables].size(), tables);
}

}  // namespace

Judgement Judge(const FlashTruth& truth, const ListedLines& listed) {
    Judgement j;
    for (const auto check : {CodeAndData, Labels, LabelsOnData, VectorNames, Text})
        j.figures += (j.figures.empty() ? "" : ", ") + check(truth, listed, j);
    return j;
}

}  // namespace test_support
