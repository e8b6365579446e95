// The lines of the listing as it will be printed, in order: instructions, data
// rows, words that name code addresses, stretches left out, data words. Each is
// a value; the writer makes its text.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "address_set.h"
#include "device.h"
#include "labels.h"
#include "line.h"
#include "readable.h"
#include "syntax.h"

enum class EntryKind : std::uint8_t {
    kInstruction,  // the decoded line `line`
    kDataRow,      // `words` words as bytes
    kCodeAddress,  // one word that names the code address `target`
    kSkipped,      // `words` erased or absent words, left out
    kDataWord,     // one word as a number: what the round trip makes of a line
};

struct Entry {
    EntryKind kind = EntryKind::kInstruction;
    bool returns = false;        // a separator follows: ret, reti
    bool numericTarget = false;  // the destination written as a number, not a label
    bool erased = false;         // a skipped stretch holds erased words the file gives
    bool absent = false;         // and words the file does not give
    std::int32_t address = 0;
    std::uint32_t words = 1;
    std::int32_t target = -1;
    std::uint32_t line = 0;  // of an instruction: its index among the lines
};

// Every line an instruction, as the historic listing shows them.
std::vector<Entry> PlainEntries(std::span<const Line> lines);

struct ReadableLayout {
    const std::uint8_t* image;
    std::uint32_t listed;     // words of the image that are listed
    const AddressSet* given;  // the image's bytes that the file gives
    const AddressSet* text;   // the bytes of data that are text
};

// The readable listing: code as instructions, table words as the code addresses
// they name, data in rows that end where a label begins and hold a string
// whole, long stretches of erased or absent words left out.
std::vector<Entry> ReadableEntries(std::span<const Line> lines, std::span<const LineRole> roles,
                                   const Labels& labels, const ReadableLayout& layout);

struct RoundTripRules {
    const Part* part;
    const Syntax* syntax;
    const std::uint8_t* image;
    std::uint32_t listed;
};

// The entries that the assembler would refuse, or assemble to other words, as
// data words; destinations that no entry defines as numbers.
std::vector<Entry> RoundTripEntries(std::span<const Entry> entries, std::span<const Line> lines,
                                    const Labels& labels, const RoundTripRules& rules);
