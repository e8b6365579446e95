// The flow pass: which words of the image the code reaches. It follows the
// flow from the reset and interrupt vectors through jumps, branches, skips and
// calls, and the idioms of avr-gcc that hide destinations (switch tables,
// tables of handlers, the .data initial values the start-up code copies). It
// reads what each decoded line already knows (form, destination, length) and
// the words of the image, never the text. A gap (stretch of erased words
// decoded as one line) is no code, as each of its words would not be.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "form_facts.h"
#include "line.h"

// What the pass found a line to be.
enum class Mark : std::uint8_t {
    kUnreached,
    kCode,         // reached
    kCodeAddress,  // a word of a table the code reads: the code address it holds
};

struct FlowInput {
    std::span<const Line> lines;         // instruction lines in address order
    const std::uint8_t* image;           // the words, by word address
    std::uint32_t words;                 // how many words are listed
    std::uint32_t flashWords;            // of the part: destinations beyond it are none
    std::vector<std::uint32_t> entries;  // the reset and interrupt vectors
};

struct FlowResult {
    std::vector<Mark> marks;  // one per line
    // Routines the code calls through Z (icall, eicall): a table of handlers, or
    // a constant.
    std::vector<std::uint32_t> indirectCalls;
    // Word addresses where the code reads program memory (lpm, elpm).
    std::vector<std::uint32_t> reads;
    // Word addresses the flow reached inside a two-word line: the lines must
    // be decoded again so that one begins there.
    std::vector<std::uint32_t> misaligned;
};

FlowResult FollowFlow(const FlowInput& input);
