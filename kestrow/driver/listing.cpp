// The printed listing: header, label prefixes, separators and footer.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "disassembler.h"
#include "format_text.h"

namespace {

// Collects the listing in pieces of 64 KiB for the stream: one write to the
// system per piece, whatever the stream's own buffering.
class Output {
public:
    explicit Output(std::FILE* file) : file_(file) {}
    // The last, partly filled piece goes out here, so the object has to be destroyed while the
    // stream is still open.
    ~Output() { Flush(); }
    // A copy would hold the same unwritten bytes and write them a second time.
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Between calls used_ stays below the buffer size. A text that would exactly fill the buffer
    // fails the strict comparison and takes the loop, which flushes on full. With 65530 bytes
    // held, a text of 10 puts in 6, flushes, and leaves 4 at the start of the buffer.
    void Write(std::string_view text) {
        if (text.size() < sizeof buffer_ - used_) {  // the common case: room for it
            std::memcpy(buffer_ + used_, text.data(), text.size());
            used_ += text.size();
            return;
        }
        while (!text.empty()) {
            const std::size_t n = std::min(text.size(), sizeof buffer_ - used_);
            std::memcpy(buffer_ + used_, text.data(), n);
            used_ += n;
            text.remove_prefix(n);
            if (used_ == sizeof buffer_) Flush();
        }
    }
    void WriteLine(std::string_view text) {
        Write(text);
        Write("\n");
    }
    // Nothing is returned on a failed write; the stream keeps its error indicator, which
    // OutputWritten in main tests for standard output.
    void Flush() {
        std::fwrite(buffer_, 1, used_, file_);
        used_ = 0;
        std::fflush(file_);
    }

private:
    std::FILE* file_;
    char buffer_[1 << 16];
    std::size_t used_ = 0;
};

void WriteHeader(Output& out, const Part& part, const Syntax& syntax,
                 const std::set<const DataDefinition*>& dataNames) {
    out.WriteLine(std::string("; ") + programTitle);
    out.WriteLine(";");
    if (syntax.assembleHint) {
        // The syntax's hint is itself the format string, with gnuMcu as its one argument; a result
        // longer than 159 characters is cut.
        char hint[160];
        std::snprintf(hint, sizeof hint, syntax.assembleHint, part.gnuMcu);
        out.WriteLine(hint);
    }
    for (const char* line : {"", ";***** Specify Device"}) out.WriteLine(line);
    char device[80];
    std::snprintf(device, sizeof device, syntax.deviceLine, part.name);
    out.WriteLine(device);
    for (const char* line : {"", ";***** I/O Register Definitions"}) out.WriteLine(line);
    for (const IoDefinition& io : part.io) {
        if (io.name) {
            char address[3];
            WriteHexOfWidth<2>(address, io.address);
            out.Write(syntax.equatePrefix);
            out.Write(io.name);
            out.Write(syntax.equateValue);
            out.Write(std::string_view(address, 2));
        }
        // Written for an entry without a name too, which so becomes a blank line in the list.
        out.Write("\n");
    }
    if (!dataNames.empty()) {
        for (const char* line : {"", ";***** Extended I/O Register Definitions"})
            out.WriteLine(line);
        // The set is ordered by pointer, which says nothing of the addresses, so the names are
        // copied out and sorted.
        std::vector<const DataDefinition*> ascending(dataNames.begin(), dataNames.end());
        std::sort(ascending.begin(), ascending.end(),
                  [](auto a, auto b) { return a->address < b->address; });
        for (const DataDefinition* name : ascending) {
            char address[4];
            WriteHexOfWidth<4>(address, name->address);
            out.Write(syntax.equatePrefix);
            out.Write(name->name);
            out.Write(syntax.equateValue);
            out.WriteLine(std::string_view(address, 4));
        }
    }
    out.WriteLine("");
    for (int r = 26; r < 32; ++r) {
        out.Write(syntax.aliasPrefix);
        out.Write(Instruction::RegisterName(static_cast<std::uint16_t>(r)));
        out.Write(syntax.aliasValue);
        // Not null-terminated, hence the explicit size in the view; r = 26 gives the digits '2'
        // and '6'.
        const char name[] = {'r', static_cast<char>('0' + r / 10), static_cast<char>('0' + r % 10)};
        out.WriteLine(std::string_view(name, sizeof name));
    }
    for (const char* line : {"", ";***** Let's do it", ruleLine, syntax.codeSection, "\t\t.org 0"})
        out.WriteLine(line);
    if (syntax.originLine) out.WriteLine(syntax.originLine);
    out.WriteLine(ruleLine);
}

}  // namespace

std::string Disassembler::WordComment(std::int32_t address, std::uint16_t word) {
    char comment[] = "\t\t; 00000 0000";
    // The address takes four digits or five, so the word's place is not fixed: `after` is where
    // the address ended. Address 0x34 with word 0x940C gives "; 0034 940C" after the two tabs.
    char* after = WriteHex(comment + 4, static_cast<unsigned>(address), 4);
    *after++ = ' ';
    // Builds the string from a pair of pointers, which drops what is left of the template when the
    // address has only four digits.
    return {comment, WriteHexOfWidth<4>(after, word)};
}

void Disassembler::Report(const std::string& message) {
    std::fputs(settings.messagePrefix.c_str(), messages);
    std::fputs(message.c_str(), messages);
    std::fputc('\n', messages);
    // Flushed at once, so that a message does not wait in the stream's buffer while the work goes
    // on.
    std::fflush(messages);
}

namespace {

// "avrXXXX:" or "subXXXX:", the digits four or five.
inline void WriteLabelText(char* at, std::int32_t address, bool called, bool fourDigits) {
    // Overwrites characters in place and adds no terminator, so the caller must have eight
    // characters of room, or nine with five digits. A called address 0x34 with four digits becomes
    // "sub0034:".
    std::memcpy(at, called ? "sub" : "avr", 3);
    if (fourDigits) {
        WriteHexOfWidth<4>(at + 3, static_cast<unsigned>(address));
        at[7] = ':';
        return;
    }
    WriteHex(at + 3, static_cast<unsigned>(address), 5);
    at[8] = ':';
}

}  // namespace

// Leaves `at` untouched and returns false when the address has no label. The address must not be
// negative: the cast would make it a huge index.
bool Disassembler::WriteLabel(char* at, std::int32_t address) const {
    if (!labelFlags.test(static_cast<std::size_t>(address))) return false;
    WriteLabelText(at, address, called.test(static_cast<std::size_t>(address)), labelDigits == 4);
    return true;
}

// Fills in or cuts away the room for a label that stands at the front of each line with an
// address. It may run only once over the same lines, since a second pass would cut unlabelled ones
// again, and only when labelFlags and called are final.
void Disassembler::PrefixLabels() {
    const std::uint32_t skipped = labelPrefixLength - 1;
    const AddressSet::View labelled = labelFlags.view(), isCalled = called.view();
    const bool fourDigits = labelDigits == 4;
    char* const all = text.data();
    for (Line& line : lines) {
        if (line.address < 0) continue;  // a line of its own kind, without the room
        const auto address = static_cast<std::size_t>(line.address);
        if (!labelled.test(address)) {
            // The room left for a label ends in the tab of an unlabelled line.
            line.start += skipped;
            // Start and length move by the same amount, so the end of the line stays put. With a
            // prefix of 9, a line at 100 of length 40 would become one at 108 of length 32.
            line.length -= skipped;
            continue;
        }
        WriteLabelText(all + line.start, line.address, isCalled.test(address), fourDigits);
    }
}

void Disassembler::AppendLine(std::string_view lineText) {
    Line line;
    // Taken before the append, while the buffer's size is still the offset at which this text will
    // begin. The address stays -1, so PrefixLabels passes the line by.
    line.start = static_cast<std::uint32_t>(text.size());
    line.length = static_cast<std::uint32_t>(lineText.size());
    text.Append(lineText);
    lines.push_back(line);
}

// A separator follows every ret and reti and stands before every called
// routine; where both meet, one does.
void Disassembler::PrintListing() {
    Output out(listing);
    WriteHeader(out, part, *settings.syntax, usedDataNames);
    const std::string separator = std::string(ruleLine) + "\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = TextOf(lines[i]);
        // The test for "sub" reads the label in the text itself, so PrefixLabels must have run
        // before. The first line has no predecessor to ask about a return.
        if ((i > 0 && lines[i - 1].returns) || line.starts_with("sub")) out.Write(separator);
        out.Write(line);
    }
    out.Write("\n");
    out.WriteLine(settings.syntax->footer);
}
