// Shared by the kestrow16 tests: HEX records built by hand, the expected listing pieces,
// and running the program the way a user does, without a terminal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../listing_support.h"
#include "../support.h"

namespace k16 {

inline const std::string kProgram = KESTROW16_BINARY;

inline const std::string kHeader =
    "\t  ; Kestrow v1.30\n"
    "\t  ;\n"
    "         .cseg\n"
    "         .org\t0\n\n";
inline const std::string kFooter = "\n         .exit";
inline const std::string kCannotOpen = "Kestrow v1.30\nCannot open input file.\n";

// One Intel HEX record with a correct checksum and an LF line end.
inline std::string Record(std::uint16_t byteAddress, std::uint8_t type,
                          const std::vector<std::uint8_t>& data) {
    return test_support::HexRecord(byteAddress, type, data);
}

// A data record holding `words` from word address `wordAddress`, low byte first.
inline std::string Words(std::uint16_t wordAddress, const std::vector<std::uint16_t>& words) {
    return Record(static_cast<std::uint16_t>(wordAddress * 2), 0x00, test_support::Bytes(words));
}

inline const std::string kEndRecord = ":00000001FF\n";

// One listing line: label column, the text filled to 20 columns, the comment.
inline std::string Row(std::uint16_t address, const std::string& text, std::uint16_t word,
                       bool labelled = false) {
    char line[128];
    char label[16] = "          ";
    if (labelled) std::snprintf(label, sizeof label, "avr%04X:  ", address);
    std::snprintf(line, sizeof line, "%s%-20s; %04X %04X\n", label, text.c_str(), address, word);
    return line;
}

// The line of a two-word instruction, whose second word the comment shows as well.
inline std::string Row2(std::uint16_t address, const std::string& text, std::uint16_t word,
                        std::uint16_t second) {
    std::string line = Row(address, text, word);
    line.pop_back();
    char tail[8];
    std::snprintf(tail, sizeof tail, " %04X\n", second);
    return line + tail;
}

// `count` lines of never-loaded (or zero) words from `from` on: nop.
inline std::string Nops(std::uint16_t from, unsigned count) {
    std::string lines;
    for (unsigned a = from; a < from + count; a++)
        lines += Row(static_cast<std::uint16_t>(a), "nop    ", 0);
    return lines;
}

inline std::string Listing(const std::string& lines) {
    return kHeader + lines + kFooter;
}

// Runs kestrow16 in a session of its own, so it has no controlling terminal whatever the
// test runner has; standard input is /dev/null.
inline test_support::RunResult RunDetached(const std::vector<std::string>& args,
                                           const std::string& stdoutPath = "") {
    std::vector<std::string> argv = {kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    return test_support::RunProgram(argv, stdoutPath, test_support::Session::kDetached);
}

// Lists the HEX text given and returns what the program printed.
inline test_support::RunResult ListHex(const std::string& hex) {
    test_support::TempDir dir;
    return RunDetached({dir.Write("image.hex", hex)});
}

}  // namespace k16
