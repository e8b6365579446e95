/*
 * Turns a command line name into a format, and tells an input's format by looking ahead in its
 * reader. Only leading blank lines are consumed, and their count goes back with the format so that
 * line numbers can go on from there.
 */
#include "input_format.h"

#include <algorithm>
#include <cctype>
#include <string>

std::optional<InputFormat> InputFormatNamed(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "ihex") return InputFormat::kIntelHex;
    if (lower == "srec") return InputFormat::kSRecord;
    if (lower == "binary") return InputFormat::kBinary;
    if (lower == "elf") return InputFormat::kElf;
    return std::nullopt;
}

RecognisedInput RecogniseFormat(ByteReader& in) {
    // The first block of the input holds its first four bytes, if it has them.
    const auto [first, end] = in.Rest();
    // The literal is split because \x7F would otherwise take the E as one more hex digit.
    if (end - first >= 4 && std::equal(first, first + 4,
                                       "\x7F"
                                       "ELF"))
        return {InputFormat::kElf, 0};
    long long blankLines = 0;
    for (;;) {
        const int c = in.Peek();
        if (c == '\n') {
            in.Next();
        } else if (c == '\r' && in.PeekSecond() == '\n') {
            in.Next();
            in.Next();
        } else {
            // A carriage return without a line feed behind it lands here too.
            return {c == 'S' ? InputFormat::kSRecord : InputFormat::kIntelHex, blankLines};
        }
        ++blankLines;
    }
}
