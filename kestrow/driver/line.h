// One line of the listing, as the passes over the decoded image see it.
#pragma once

#include <cstdint>

// One line of the listing. Its text lives in the Disassembler's `text`, one
// buffer for the whole listing.
struct Line {
    std::uint32_t start = 0;    // where the text begins in `text`
    std::uint32_t length = 0;   // and how long it is
    std::int32_t address = -1;  // word address of an instruction line; -1 in the data block
    std::int32_t target = -1;   // its destination, -1 for none
    std::uint8_t form = 0;      // the position of its decoder in the registry
    std::uint8_t words = 0;     // 1 or 2; 0 in the data block
    bool returns = false;       // ret or reti: a separator follows
    bool data = false;          // bytes the readable listing shows as data: they stay as they are
};
