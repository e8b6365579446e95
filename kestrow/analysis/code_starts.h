// Where blocks of code start in an image, and which of them begin with a
// vector table: the entries of the flow pass beyond word 0, and the only lines
// that carry vector names.
#pragma once

#include <cstdint>
#include <vector>

#include "address_set.h"

struct VectorTable {
    std::uint32_t base;   // its first word
    std::uint32_t slots;  // the vectors it really holds, from the reset on

    // The first word of slot n, and the word after the last slot, for slots of
    // `vectorWords` words each.
    std::uint32_t Slot(std::uint32_t n, std::uint32_t vectorWords) const {
        return base + n * vectorWords;
    }
    std::uint32_t End(std::uint32_t vectorWords) const { return Slot(slots, vectorWords); }
};

struct CodeStarts {
    std::vector<std::uint32_t> blocks;  // where blocks of code start, ascending
    std::vector<VectorTable> tables;    // at those of them that begin with one
};

struct ImageLayout {
    const std::uint8_t* image;  // the words, by word address
    std::uint32_t listed;       // words of the image that are listed
    const AddressSet* given;    // the image's bytes that the file gives
    std::uint32_t vectorWords;  // per interrupt vector
    std::uint32_t vectors;      // of the part
    std::uint32_t flashWords;
    std::uint32_t bootSections;       // how many boot sizes the part offers
    std::uint32_t smallestBootBytes;  // the smallest; each next one twice the size
};

// Blocks start at word 0 when the file gives it, at the first word it gives,
// and at each boot-section start that follows erased or absent flash. A block
// begins with a vector table when its first slot jumps; the table runs on for
// as long as each slot holds an rjmp or jmp, a reti or erased words.
CodeStarts FindCodeStarts(const ImageLayout& layout);
