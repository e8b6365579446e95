// The printed listing: header, label prefixes, separators and footer.
#include <cstdio>
#include <iterator>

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
    std::string title = std::string("; ") + programTitle;
    std::string device = std::string("\t\t.device ") + (isMega ? "ATmega161" : "AT90S8515");
    const char* const header[] = {
        title.c_str(),
        ";",
        "",
        ";***** Specify Device",
        device.c_str(),
        "",
        ";***** I/O Register Definitions",
        "\t\t.equ\tSREG\t=$3F",
        "\t\t.equ\tSPH\t=$3E",
        "\t\t.equ\tSPL\t=$3D",
        "",
        "\t\t.equ\tEEARH\t=$1F",
        "\t\t.equ\tEEARL\t=$1E",
        "\t\t.equ\tEEDR\t=$1D",
        "\t\t.equ\tEECR\t=$1C",
        "",
        "\t\t.equ\tPORTA\t=$1B",
        "\t\t.equ\tDDRA\t=$1A",
        "\t\t.equ\tPINA\t=$19",
        "\t\t.equ\tPORTB\t=$18",
        "\t\t.equ\tDDRB\t=$17",
        "\t\t.equ\tPINB\t=$16",
        "\t\t.equ\tPORTC\t=$15",
        "\t\t.equ\tDDRC\t=$14",
        "\t\t.equ\tPINC\t=$13",
        "\t\t.equ\tPORTD\t=$12",
        "\t\t.equ\tDDRD\t=$11",
        "\t\t.equ\tPIND\t=$10",
        "",
        "\t\t.def\tXL\t=r26",
        "\t\t.def\tXH\t=r27",
        "\t\t.def\tYL\t=r28",
        "\t\t.def\tYH\t=r29",
        "\t\t.def\tZL\t=r30",
        "\t\t.def\tZH\t=r31",
        "",
        ";***** Let's do it",
        ruleLine,
        "\t\t.cseg",
        "\t\t.org 0",
        ruleLine,
    };
    static_assert(std::size(header) == 41);
    for (const char* line : header) WriteLine(line);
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
