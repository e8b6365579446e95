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
    kElf,       // a linked program as avr-gcc writes it
};

// The format by its name on the command line, in any case: ihex, srec, binary or elf.
std::optional<InputFormat> InputFormatNamed(std::string_view name);

struct RecognisedInput {
    InputFormat format;
    long long blankLines;  // taken before the first byte that decided
};

// An ELF file begins with 0x7F 'E' 'L' 'F'. Otherwise the first byte after
// any blank lines (LF or CR LF alone) decides: 'S' starts an S-record file;
// anything else goes to the Intel HEX reader, whose messages then say what is
// wrong. Only the blank lines are taken; both readers pass them over, and
// count them, as these.
RecognisedInput RecogniseFormat(ByteReader& in);
