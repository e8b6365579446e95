// The readable listing of compiled firmware: the flow pass decides what is
// code; data lists as data, erased and absent flash as one comment, vectors
// and extended I/O registers by name.
#include <algorithm>
#include <cstring>
#include <string>

#include "data_runs.h"
#include "disassembler.h"
#include "flow.h"
#include "format_text.h"

namespace {

// Data rows hold at most this many words.
constexpr std::uint32_t rowWords = 8;
// Shorter runs of erased or absent words are listed as data.
constexpr std::uint32_t skippedAtLeast = 8;

void AppendHexByte(std::string& text, std::uint8_t byte) {
    char digits[] = "0x00";
    WriteHexOfWidth<2>(digits + 2, byte);
    text += digits;
}

// Appends the bytes as the syntax writes data: text of three string bytes or
// more quoted, every other byte a number; where the syntax takes text alone
// on a line, each change between text and numbers starts a line. Returns
// where the first line ends, for its comment.
std::size_t AppendDataText(std::string& out, const std::uint8_t* bytes, std::size_t count,
                           const Syntax& syntax) {
    std::size_t firstLineEnd = std::string::npos;
    enum { kNone, kText, kNumber } last = kNone;
    for (std::size_t i = 0; i < count;) {
        std::size_t end = i;
        while (end < count && IsStringByte(bytes[end])) ++end;
        const bool text = end - i >= 3;
        if (last == kNone) {
            out += text && !syntax.textWithNumbers ? syntax.text : syntax.bytes;
            out += '\t';
        } else if (syntax.textWithNumbers || (!text && last == kNumber)) {
            out += ", ";
        } else {
            if (firstLineEnd == std::string::npos) firstLineEnd = out.size();
            out += "\n\t\t";
            out += text ? syntax.text : syntax.bytes;
            out += '\t';
        }
        if (text) {
            out += '"';
            out.append(reinterpret_cast<const char*>(bytes + i), end - i);
            out += '"';
            i = end;
            last = kText;
        } else {
            AppendHexByte(out, bytes[i++]);
            last = kNumber;
        }
    }
    return firstLineEnd == std::string::npos ? out.size() : firstLineEnd;
}

}  // namespace

Line Disassembler::DataRowLine(std::int32_t address, std::uint32_t count) {
    std::string row;
    row.reserve(192);  // a row of sixteen numbers and its comment
    row.assign(labelPrefixLength, '\t');
    row += "\t";
    const std::size_t firstLineEnd =
        AppendDataText(row, image.data() + 2 * address, 2 * std::size_t{count}, *settings.syntax);
    // The address comment goes on the row's first line.
    char comment[] = "\t\t; 00000";
    row.insert(firstLineEnd, comment,
               static_cast<std::size_t>(WriteHex(comment + 4, static_cast<unsigned>(address), 4) -
                                        comment));
    row += "\n";
    return StoredDataLine(row, address, count, -1);
}

Line Disassembler::StoredDataLine(std::string_view row, std::int32_t address, std::uint32_t words,
                                  std::int32_t target) {
    Line line;
    line.address = address;
    line.target = target;
    line.words = static_cast<std::uint8_t>(words);
    line.form = forms.unknown;
    line.data = true;
    line.start = static_cast<std::uint32_t>(text.size());
    line.length = static_cast<std::uint32_t>(row.size());
    text.Append(row);
    return line;
}

Line Disassembler::CodeAddressLine(std::int32_t address, std::int32_t target) {
    const Syntax& syntax = *settings.syntax;
    std::string row(labelPrefixLength, '\t');
    row += "\t";
    row += syntax.words;
    row += "\t";
    row += syntax.codeAddressBefore;
    char label[12] = "avr";
    row.append(label, labelDigits == 5
                          ? WriteHex(label + 3, static_cast<unsigned>(target), 5)
                          : WriteHexOfWidth<4>(label + 3, static_cast<unsigned>(target)));
    row += syntax.codeAddressAfter;
    row += WordComment(address, ReadWord(image.data() + 2 * address));
    row += "\n";
    return StoredDataLine(row, address, 1, target);
}

Line Disassembler::SkipLine(std::int32_t address, std::uint32_t count, bool erased, bool absent) {
    const Syntax& syntax = *settings.syntax;
    std::string row = "; " + std::to_string(count) + " words " +
                      (erased && absent ? "erased or absent"
                       : erased         ? "of erased flash"
                                        : "the file does not give") +
                      ", from word ";
    char digits[12];
    row.append(digits, WriteHex(digits, static_cast<unsigned>(address), 4));
    row += ", are left out\n";
    const auto next = static_cast<std::uint32_t>(address) + count;
    if (next < std::min(wordCount, part.flashWords)) {
        row += "\t\t.org 0x";
        row.append(digits, WriteHex(digits, next * syntax.addressUnit, 4));
        row += syntax.orgFill;
        row += "\n";
    }
    return StoredDataLine(row, -1, 0, -1);  // no address: it carries no label
}

// The code address a word of a table holds: the word itself.
std::int32_t Disassembler::TableWord(const Line& line) const {
    return ReadWord(image.data() + 2 * line.address);
}

void Disassembler::ReadableListing() {
    const std::uint32_t listed = std::min(wordCount, part.flashWords);
    FlowInput in;
    in.image = image.data();
    in.words = listed;
    in.flashWords = part.flashWords;
    // The vector table: at 0, or where the file's data begins when it leaves
    // word 0 out, as a bootloader's file does (its code moves the table there).
    vectorBase = 0;
    if (const std::size_t first = imageGiven.first(); first > 0 && first / 2 < listed)
        vectorBase = static_cast<std::uint32_t>(first / 2);
    for (std::size_t v = 0; v < std::max<std::size_t>(part.vectors.size(), 1); ++v)
        in.entries.push_back(vectorBase + static_cast<std::uint32_t>(v * part.vectorWords));
    in.lines = lines;
    FlowResult flow = FollowFlow(in);
    // Where the flow reached the second word of a two-word line, the data
    // before it swallowed an instruction: decode again with a line there.
    std::vector<bool> starts;
    for (int round = 0; round < 4 && !flow.misaligned.empty(); ++round) {
        starts.resize(listed + 1, false);
        for (const std::uint32_t a : flow.misaligned) starts[a] = true;
        lines.clear();
        text.Clear();
        labelFlags.reset();
        wordPointer = image.data();
        DecodePass(starts);
        in.lines = lines;
        flow = FollowFlow(in);
    }

    // Runs of erased or absent words: one comment each.
    const auto given = [&](std::int32_t word) {
        return imageGiven.test(2 * static_cast<std::size_t>(word)) ||
               imageGiven.test(2 * static_cast<std::size_t>(word) + 1);
    };
    const std::size_t n = lines.size();
    const auto blank = [&](std::size_t i) {
        return lines[i].words == 1 && flow.marks[i] == Mark::kUnreached &&
               ReadWord(image.data() + 2 * lines[i].address) == 0xFFFF;
    };
    const std::vector<std::uint8_t> data = DataLines(in, flow);

    // Labels: only what stays code, and the tables of code addresses, name them.
    labelFlags.reset();
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t target = flow.marks[i] == Mark::kCodeAddress ? TableWord(lines[i])
                                    : data[i]                           ? -1
                                                                        : lines[i].target;
        if (target >= 0 && static_cast<std::uint32_t>(target) < listed)
            labelFlags.set(static_cast<std::size_t>(target));
    }

    std::vector<Line> rebuilt;
    rebuilt.reserve(n);
    for (std::size_t i = 0; i < n;) {
        if (flow.marks[i] == Mark::kCodeAddress) {
            rebuilt.push_back(CodeAddressLine(lines[i].address, TableWord(lines[i])));
            ++i;
            continue;
        }
        if (!data[i]) {
            rebuilt.push_back(lines[i]);
            ++i;
            continue;
        }
        // A run of data: erased stretches of eight words or more left out,
        // the rest in rows that end where a label begins.
        std::size_t end = i;
        while (end < n && data[end] && flow.marks[end] != Mark::kCodeAddress) ++end;
        for (std::size_t j = i; j < end;) {
            std::size_t k = j;
            bool erased = false, absent = false;
            while (k < end && blank(k) && !labelFlags.test(lines[k].address)) {
                (given(lines[k].address) ? erased : absent) = true;
                ++k;
            }
            if (k - j >= skippedAtLeast) {
                rebuilt.push_back(
                    SkipLine(lines[j].address, static_cast<std::uint32_t>(k - j), erased, absent));
                j = k;
                continue;
            }
            const std::int32_t first = lines[j].address;
            // The words of a line that lie in the listed image: a two-word form
            // cut by its end has one.
            const auto wordsOf = [&](std::size_t x) {
                return std::min<std::uint32_t>(
                    lines[x].words, listed - static_cast<std::uint32_t>(lines[x].address));
            };
            std::uint32_t count = 0;
            for (k = j; k < end && count + wordsOf(k) <= rowWords; ++k) {
                if (k > j && labelFlags.test(lines[k].address)) break;
                // A long erased stretch gets a row of its own, then its comment.
                if (k > j && blank(k)) {
                    std::size_t e = k;
                    while (e < end && blank(e)) ++e;
                    if (e - k >= skippedAtLeast) break;
                }
                count += wordsOf(k);
            }
            rebuilt.push_back(DataRowLine(first, count));
            j = k;
        }
        i = end;
    }
    lines.swap(rebuilt);
    for (const std::uint32_t routine : flow.indirectCalls) {
        if (routine < listed) called.set(routine);
    }
    AppendVectorNames();
}

void Disassembler::AppendVectorNames() {
    const auto tableEnd =
        static_cast<std::int32_t>(vectorBase + part.vectors.size() * part.vectorWords);
    for (Line& line : lines) {
        if (line.address >= tableEnd) break;  // lines stand in address order
        const std::int32_t offset = line.address - static_cast<std::int32_t>(vectorBase);
        if (line.data || line.address < 0 || offset < 0 || offset % part.vectorWords != 0) continue;
        const auto vector = static_cast<std::size_t>(offset / part.vectorWords);
        if (vector >= part.vectors.size() || !part.vectors[vector]) continue;
        // "...; 0000 940C 0034\n" becomes "...; 0000 940C 0034\t; RESET\n".
        std::string named(TextOf(line).substr(0, line.length - 1));
        named += "\t; ";
        named += part.vectors[vector];
        named += "\n";
        line.start = static_cast<std::uint32_t>(text.size());
        line.length = static_cast<std::uint32_t>(named.size());
        text.Append(named);
    }
}
