// The formats an input may be in, and how one is recognised.
#pragma once

#include <optional>
#include <string_view>

#include "byte_reader.h"

enum class InputFormat {
    kAuto,      // by the first byte: see RecognisedFormat
    kIntelHex,  // the strict Intel HEX reader
    kSRecord,   // Motorola S-records
    kBinary,    // raw flash bytes from address 0; never recognised, only asked for
};

// The format by its name on the command line: ihex, srec or binary.
inline std::optional<InputFormat> InputFormatNamed(std::string_view name) {
    if (name == "ihex") return InputFormat::kIntelHex;
    if (name == "srec") return InputFormat::kSRecord;
    if (name == "binary") return InputFormat::kBinary;
    return std::nullopt;
}

// The first byte decides, and nothing is taken: 'S' starts an S-record file;
// anything else, a blank line too, goes to the Intel HEX reader, whose
// messages then say what is wrong.
inline InputFormat RecognisedFormat(ByteReader& in) {
    return in.Peek() == 'S' ? InputFormat::kSRecord : InputFormat::kIntelHex;
}
