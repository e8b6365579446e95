// The printed listing: header, label prefixes, separators and footer.
#include <cstdio>

#include "disassembler.h"
#include "format_text.h"

void Disassembler::WriteLine(const char* line) {
    std::fputs(line, listing);
    std::fputc('\n', listing);
    std::fflush(listing);
}

void Disassembler::Report(const std::string& message) {
    std::fputs(messagePrefix.c_str(), messages);
    std::fputs(message.c_str(), messages);
    std::fputc('\n', messages);
    std::fflush(messages);
}

void Disassembler::PrintHeader() {
    const std::string title = std::string("; ") + programTitle;
    const std::string device = std::string("\t\t.device ") + part.name;
    for (const char* line : {title.c_str(), ";", "", ";***** Specify Device", device.c_str(), "",
                             ";***** I/O Register Definitions"})
        WriteLine(line);
    for (const IoDefinition& io : part.io) {
        char line[40] = "";
        if (io.name)
            std::snprintf(line, sizeof line, "\t\t.equ\t%s\t=$%02X", io.name, unsigned{io.address});
        WriteLine(line);
    }
    for (const char* line : {"", "\t\t.def\tXL\t=r26", "\t\t.def\tXH\t=r27", "\t\t.def\tYL\t=r28",
                             "\t\t.def\tYH\t=r29", "\t\t.def\tZL\t=r30", "\t\t.def\tZH\t=r31", "",
                             ";***** Let's do it", ruleLine, "\t\t.cseg", "\t\t.org 0", ruleLine})
        WriteLine(line);
}

void Disassembler::PrefixLabels() {
    char prefix[] = "avr0000:";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::int32_t a = lineAddresses[i];
        if (labelFlags[a]) {
            WriteHex(prefix + 3, static_cast<unsigned>(a), 4);
            lines[i].insert(0, prefix, sizeof prefix - 1);
        } else {
            lines[i].insert(lines[i].begin(), '\t');
        }
    }
}

// Separators are not flushed one by one: a listing of many small routines
// would otherwise cost one write to the system per routine.
void Disassembler::PrintLines() {
    const std::string separator = std::string(ruleLine) + "\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if ((i > 0 && lines[i - 1].find("ret") != std::string::npos) || lines[i].starts_with("sub"))
            std::fwrite(separator.data(), 1, separator.size(), listing);
        std::fwrite(lines[i].data(), 1, lines[i].size(), listing);
    }
    std::fputc('\n', listing);
    WriteLine("\t\t.exit");
}
