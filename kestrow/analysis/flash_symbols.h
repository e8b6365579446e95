// What the symbols of a program say of its flash: which of them may name a
// word, which words are code (a function from its first byte to its last) and
// which are data (an object in flash).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "address_set.h"
#include "symbols.h"

// Word addresses [begin, end).
struct WordRange {
    std::uint32_t begin, end;
};

struct FlashSymbols {
    // The symbols that may name a word, by address: in an executable section,
    // at an even byte of the flash. nm's own listing does not say where a weak
    // symbol is (__stack and __heap_end are numbers): one names a word when
    // it has a size, as functions and objects do, or where a symbol of such a
    // section stands too.
    std::vector<const Symbol*> naming;
    std::vector<WordRange> functions;  // the functions with a size
    std::vector<WordRange> objects;    // the objects in flash with a size

    bool empty() const { return naming.empty() && functions.empty() && objects.empty(); }
};

// The symbols of the `flashBytes` of flash; words from `words` on are none.
FlashSymbols FindFlashSymbols(std::span<const Symbol> symbols, std::uint32_t flashBytes,
                              std::uint32_t words);

// Where lines must begin for the symbols to name them: each symbol's word, and
// the first word of each function and object and the one past it.
AddressSet SymbolStarts(const FlashSymbols& symbols, std::uint32_t words);
