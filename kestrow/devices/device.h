// The AVR parts kestrow lists for: sizes, I/O register names and the instruction
// forms each lacks. The table itself is generated (make_device_table.py).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// One line of the header's I/O block; a null name is an empty line.
struct IoDefinition {
    const char* name;
    std::uint8_t address;
};

struct Part {
    const char* name;     // as the chip maker writes it, and avra's .device takes it
    const char* shortId;  // avrdude's id
    std::uint32_t flashWords;
    std::uint32_t eepromBytes;
    // How many low bits of a jmp or call destination the listing shows.
    std::uint8_t farTargetBits;
    std::span<const IoDefinition> io;  // in header order
    // The forms avra refuses for the part, or assembles to other words: their keys
    // (see FormKey), separated by '|'.
    const char* lacking;
};

extern const Part partTable[];
extern const std::size_t partCount;
// The keys of every form the table's `lacking` was decided for.
extern const char probedForms[];

std::span<const Part> Parts();
// The part by its name or short id, in any case; null when there is none.
const Part* FindPart(std::string_view nameOrId);
// The parts whose names or ids are nearest to a name that matched none, best first.
std::vector<const Part*> NearestParts(std::string_view name, std::size_t most);
// The parts of the historic device letters.
const Part& At90s8515();
const Part& Atmega161();
