// The flow pass: which words of the image the code reaches. It follows the
// flow from the vectors and the starts of blocks through jumps, branches, skips
// and calls, and the idioms of avr-gcc that hide destinations: switch tables,
// tables of handlers, the constructor and destructor tables, code addresses in
// the .data initial values the start-up code copies and in ldi pairs, the
// linker's trampolines. What it still does not reach is weighed chunk by chunk
// (a chunk ends where control cannot fall through): a chunk that is plainly
// code (its destinations sound, no text, no bytes the code reads, and the
// model of real code finds it likelier code than not) is one more entry. It
// reads what each decoded line already knows (form, destination, length) and
// the words of the image, never the text. A gap (stretch of erased words
// decoded as one line) is no code, as each of its words would not be.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "code_starts.h"
#include "form_facts.h"
#include "line.h"

// What the listing shows a line as: what the flow pass found it to be.
enum class LineRole : std::uint8_t {
    kCode,         // an instruction: the flow reached it
    kData,         // bytes: what it did not reach
    kCodeAddress,  // a word of a table the code reads: the code address it holds
};

struct FlowInput {
    std::span<const Line> lines;          // instruction lines in address order
    const std::uint8_t* image;            // the words, by word address
    std::uint32_t words;                  // how many words are listed
    std::uint32_t flashWords;             // of the part: destinations beyond it are none
    std::uint32_t vectorWords = 1;        // per interrupt vector
    std::vector<std::uint32_t> entries;   // the vector slots and the starts of blocks
    std::span<const VectorTable> tables;  // no code address names a slot but the first
    // Words known to be data (the objects a symbol file or an ELF file names):
    // no code runs there. Null for none.
    const AddressSet* knownData = nullptr;
    // Where the data space shows the flash (the reduced core and the AVR8X parts
    // read it with ld), how much of it, and from which byte of the flash on.
    std::uint32_t flashInData = 0, flashInDataBytes = 0, flashInDataFrom = 0;
};

// Two lines of the code that load an address into a register pair: ldi of its
// low and of its high byte, or subi and sbci of its negation (the base of a
// table that an index is added to).
struct AddressLoad {
    std::uint32_t low, high;  // the indices of the lines of the low and the high byte
    std::uint16_t value;      // the address the pair holds, or the base
    bool negated;             // subi and sbci
};

struct FlowResult {
    std::vector<LineRole> roles;  // one per line
    // Routines the code calls through Z (icall, eicall, the table jumps): a table
    // of handlers or constructors, a constant, a code address in data or in an ldi
    // pair.
    std::vector<std::uint32_t> indirectCalls;
    // Word addresses where the code reads program memory (lpm, elpm, ld through
    // the data space), and where the .data initial values begin, ascending.
    std::vector<std::uint32_t> reads;
    // Word addresses the flow reached inside a two-word line: the lines must
    // be decoded again so that one begins there.
    std::vector<std::uint32_t> misaligned;
    // The address loads of the code, whatever the addresses turn out to be.
    std::vector<AddressLoad> addressLoads;
};

FlowResult FollowFlow(const FlowInput& input);
