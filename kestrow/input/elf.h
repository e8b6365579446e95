// The ELF reader: the loadable segments of a linked 8-bit AVR program at the
// addresses avr-objcopy gives them in a HEX file, the symbols of its .symtab
// and the part that avr-libc's device note names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memory_image.h"
#include "symbols.h"

// The bytes of one segment that the file holds, at its load address: flash
// from 0 (.data's initial values behind .text), EEPROM from 0x810000, fuses,
// lock bits and signature from 0x820000, 0x830000 and 0x840000.
struct ElfSegment {
    std::uint32_t address;
    std::uint32_t offset;  // in the file
    std::uint32_t size;
};

struct ElfFile {
    std::vector<std::uint8_t> bytes;  // the whole file
    std::vector<ElfSegment> segments;
    Symbols symbols;     // without the section and file symbols, as nm lists them
    std::string device;  // the part the device note names; empty without the note
};

struct ElfParse {
    std::optional<ElfFile> file;  // none after a fault
    std::string fault;            // what makes the file unusable
};

// Checks the whole file before anything of it is used: a file that is not an
// ELF32 file for the AVR, little-endian, with its headers, sections and
// segments inside the file and none overlapping another, is one fault.
ElfParse ParseElf(std::vector<std::uint8_t> bytes);

// Stores the segments; the fault of one that reaches beyond the memories.
std::optional<std::string> StoreElf(const ElfFile& file, MemoryImage& memory);
