// The printed listing: header, label prefixes, separators and footer.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "disassembler.h"
#include "format_text.h"

namespace {

// Collects the listing in pieces of 64 KiB for the stream: one write to the
// system per piece, whatever the stream's own buffering.
class Output {
public:
    explicit Output(std::FILE* file) : file_(file) {}
    ~Output() { Flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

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

void WriteHeader(Output& out, const Part& part) {
    out.WriteLine(std::string("; ") + programTitle);
    for (const char* line : {";", "", ";***** Specify Device"}) out.WriteLine(line);
    out.WriteLine(std::string("\t\t.device ") + part.name);
    for (const char* line : {"", ";***** I/O Register Definitions"}) out.WriteLine(line);
    for (const IoDefinition& io : part.io) {
        if (io.name) {
            char address[] = "\t=$00";
            WriteHex(address + 3, io.address, 2);
            out.Write("\t\t.equ\t");
            out.Write(io.name);
            out.Write(address);
        }
        out.Write("\n");
    }
    for (const char* line : {"", "\t\t.def\tXL\t=r26", "\t\t.def\tXH\t=r27", "\t\t.def\tYL\t=r28",
                             "\t\t.def\tYH\t=r29", "\t\t.def\tZL\t=r30", "\t\t.def\tZH\t=r31", "",
                             ";***** Let's do it", ruleLine, "\t\t.cseg", "\t\t.org 0", ruleLine})
        out.WriteLine(line);
}

}  // namespace

void Disassembler::Report(const std::string& message) {
    std::fputs(settings.messagePrefix.c_str(), messages);
    std::fputs(message.c_str(), messages);
    std::fputc('\n', messages);
    std::fflush(messages);
}

bool Disassembler::WriteLabel(char* at, std::int32_t address) const {
    if (!labelFlags.test(static_cast<std::size_t>(address))) return false;
    std::memcpy(at, called.test(static_cast<std::size_t>(address)) ? "sub" : "avr", 3);
    if (labelDigits == 5) {
        WriteHex(at + 3, static_cast<unsigned>(address), 5);
    } else {
        WriteHexOfWidth<4>(at + 3, static_cast<unsigned>(address));
    }
    at[labelPrefixLength - 1] = ':';
    return true;
}

void Disassembler::PrefixLabels() {
    for (Line& line : lines) {
        if (!WriteLabel(text.data() + line.start, line.address)) {
            // The room left for a label ends in the tab of an unlabelled line.
            line.start += labelPrefixLength - 1;
            line.length -= labelPrefixLength - 1;
        }
    }
}

void Disassembler::AppendLine(std::string_view lineText) {
    Line line;
    line.start = static_cast<std::uint32_t>(text.size());
    line.length = static_cast<std::uint32_t>(lineText.size());
    text.Append(lineText);
    lines.push_back(line);
}

// A separator follows every ret and reti and stands before every called
// routine; where both meet, one does.
void Disassembler::PrintListing() {
    Output out(listing);
    WriteHeader(out, part);
    const std::string separator = std::string(ruleLine) + "\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = TextOf(lines[i]);
        if ((i > 0 && lines[i - 1].returns) || line.starts_with("sub")) out.Write(separator);
        out.Write(line);
    }
    out.Write("\n\t\t.exit\n");
}
