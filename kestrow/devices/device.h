// The AVR parts kestrow lists for: sizes, I/O register names, the names in the data space,
// the interrupt vectors and the instruction forms each lacks. The table itself is
// generated (make_device_table.py).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "form_table.h"

// One line of the header's I/O block; a null name is an empty line.
struct IoDefinition {
    const char* name;
    std::uint8_t address;
};

// A named register in the data space above the I/O space (lds/sts operands).
struct DataDefinition {
    const char* name;
    std::uint16_t address;
};

struct Part {
    const char* name;     // as the chip maker writes it, and avra's .device takes it
    const char* shortId;  // avrdude's id
    std::uint32_t flashWords;
    std::uint32_t eepromBytes;
    // How many low bits of a jmp or call destination the listing shows.
    std::uint8_t farTargetBits;
    std::span<const IoDefinition> io;  // in header order
    // The forms avra refuses for the part, or assembles to other words. For a
    // part avra does not know: gnuLacking.
    FormSet lacking;
    // avr-gcc's architecture of the part: "avr1", "avr2", "avr25", "avr3", "avr31", "avr35",
    // "avr4", "avr5", "avr51", "avr6", "avrxmega2" ... "avrxmega7", "avrtiny".
    const char* family;
    bool avraKnows;  // avra 1.4.2 lists the part (its round trip goes through avra)
    // The forms avr-as (avr-gcc -mmcu=PART) refuses for the part or assembles to other words.
    FormSet gnuLacking;
    // The first data address of SRAM (0x60, 0x100, 0x200, 0x2000, 0x40 ...).
    std::uint32_t sramStart;
    // Names at the data addresses above the I/O space (from 0x60 on classic/mega parts, where
    // I/O 0x00-0x3F is data 0x20-0x5F; from 0x40 on XMEGA and the reduced core, whose I/O space
    // is data 0x00-0x3F) up to sramStart - 1; ascending by address, one name per address.
    std::span<const DataDefinition> dataNames;
    std::uint8_t vectorWords;  // flash words per interrupt vector: 1 (rjmp) or 2 (jmp)
    // The interrupt vectors by number, "RESET" first; nullptr for a number no name has.
    std::span<const char* const> vectors;
    // What avr-gcc takes as -mmcu for the part: its name in lower case, or its
    // architecture where avr-gcc does not know the part.
    const char* gnuMcu;
    // The fuse bytes the part has: 0 (the AT90S parts) to 16 (AVR Dx/Ex).
    std::uint8_t fuseBytes;
    // Fuse byte n by avrdude's name (wdtcfg, bodcfg ... on the AVR8X parts);
    // empty, or nullptr for a byte, where the family's custom names them.
    std::span<const char* const> fuseNames;
    // The data address where the flash appears in the data space, for ld and
    // ldd to read it (0x4000 on the reduced core); 0 where it does not. So many
    // bytes of flash appear there, from byte flashInDataFrom of the flash on:
    // all of it from 0 on most parts, the last 32 KiB on the AVR Dx/Ex of 64
    // and 128 KiB, whose window shows that section after reset.
    std::uint32_t flashInData;
    std::uint32_t flashInDataBytes;
    std::uint32_t flashInDataFrom;
    // The boot section sizes the part offers: this many, the smallest of this
    // many bytes, each next one twice the last; a boot section ends at the end
    // of the flash. 0 for a part without.
    std::uint8_t bootSections;
    std::uint32_t smallestBootBytes;
    // The bytes of internal SRAM from sramStart on (0 on the parts without).
    std::uint32_t sramBytes;

    bool ReducedCore() const { return std::string_view(family) == "avrtiny"; }
    // The forms only some cores have that the part has: those that avr-as takes
    // for the part and avra too where avra knows the part (avr-as judges by the
    // architecture alone and takes spm Z+ for every avr5 part).
    FormSet OptionalForms() const;
    bool Xmega() const { return std::string_view(family).starts_with("avrxmega"); }
};

extern const Part partTable[];
extern const std::size_t partCount;
// Every form the table's `lacking` was decided for.
extern const FormId probedForms[];
extern const std::size_t probedFormCount;

std::span<const Part> Parts();
// The part by its name or short id, in any case; null when there is none.
const Part* FindPart(std::string_view nameOrId);
// The parts whose names or ids are nearest to a name that matched none, best first.
std::vector<const Part*> NearestParts(std::string_view name, std::size_t most);
// The parts of the historic device letters.
const Part& At90s8515();
const Part& Atmega161();
