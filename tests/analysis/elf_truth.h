// What the ELF files of avr-gcc builds say about the flash they fill: which
// bytes are functions and which objects, where the vector table is, what
// refers to which word and which flash addresses the code loads to read.
// The readable listing is judged by it; it asks avr-readelf and avr-objdump,
// never kestrow.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "device.h"

namespace test_support {

// Flash bytes from `start` up to `end`.
struct Span {
    unsigned start = 0, end = 0;
    bool Holds(unsigned byte) const { return start <= byte && byte < end; }
};

struct FlashTruth {
    struct Function {
        std::string name;
        unsigned start, size;
    };
    struct Object {
        std::string name;
        unsigned start;  // in flash: an object in SRAM at its initial value
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Function> functions;
    std::vector<Object> objects;
    std::vector<Span> initialValues;  // the .data initial values
    std::vector<Span> tables;         // constructor and destructor tables, sections but .text
    std::vector<Span> sections;       // all that stands in flash
    std::vector<Span> vectors;        // the vector tables (__vectors, _VECTORS_SIZE bytes)
    std::map<unsigned, std::string> references;  // word address: what refers to it (the first)
    std::set<unsigned> reads;  // flash byte addresses the code loads into a register pair

    // Objects, initial values, tables and whatever no section holds.
    bool NotCode(unsigned byte) const;
};

// A symbol of the ELF file (or object) as avr-readelf -s -W lists it.
struct ElfSymbol {
    unsigned address = 0, size = 0;
    std::string type, name;  // "FUNC", "OBJECT", ...
};
std::vector<ElfSymbol> ElfSymbols(const std::string& file);

// Adds what the ELF file says, with its flash HEX file for the bytes, for the
// part avr-gcc built it for (`mcu` is avr-gcc's name of it).
void AddElfTruth(const std::string& elf, const std::string& flashHex, const std::string& mcu,
                 const Part& part, FlashTruth& truth);

}  // namespace test_support
