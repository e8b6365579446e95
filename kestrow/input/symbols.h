// The symbols of a program, as its ELF file or avr-nm's listing of it gives
// them: what the listing needs to name addresses and to tell code from data.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

// What a symbol stands for. nm's one-letter listing does not say whether a
// symbol in .text is a function or an object in flash (both are 't'/'T'):
// those are kUntold, and only the flow pass can tell them apart.
enum class SymbolKind : std::uint8_t {
    kFunction,  // STT_FUNC
    kObject,    // STT_OBJECT
    kOther,     // a plain label (STT_NOTYPE) and the rest
    kUntold,
};

enum class SymbolBinding : std::uint8_t {
    kLocal,   // nm's lower-case letters
    kGlobal,  // upper case
    kWeak,    // W, V (w, v when undefined)
};

// The kind of section a symbol is in, as nm's letters class them by the
// section's flags. nm's W and V do not say it: kUntold.
enum class SymbolPlace : std::uint8_t {
    kText,       // T: executable (.text, and avr-gcc puts PROGMEM data there too)
    kData,       // D: written, with contents (.data, .eeprom, .fuse, .lock)
    kReadOnly,   // R: allocated, neither written nor executed (.signature)
    kBss,        // B: allocated without contents (.bss, .noinit)
    kAbsolute,   // A: a number, in no section
    kUndefined,  // U
    kCommon,     // C
    kOther,      // the rest: debugging sections and what nm shows as N, n or ?
    kUntold,
};

struct Symbol {
    std::string name;
    // As the ELF file gives it: flash bytes from 0, SRAM from 0x800000 (the
    // data address plus 0x800000), EEPROM from 0x810000; absolute symbols a number.
    std::uint32_t address = 0;
    std::uint32_t size = 0;  // in bytes; 0 when none is known
    SymbolKind kind = SymbolKind::kOther;
    SymbolBinding binding = SymbolBinding::kGlobal;
    SymbolPlace place = SymbolPlace::kOther;
    // The section's name (".text", ".data"); "*ABS*" and "*UND*" for absolute
    // and undefined symbols; empty where the input does not name it.
    std::string section;

    friend bool operator==(const Symbol&, const Symbol&) = default;
};

using Symbols = std::vector<Symbol>;

// nm's letter for a symbol: 'T' for a global one in an executable section,
// 't' for a local one there, 'W' for a weak one, and so on.
char NmLetter(const Symbol& symbol);

// The section name nm gives a place outside any section ("*ABS*", "*UND*",
// "*COM*"); empty for the others.
const char* SectionOf(SymbolPlace place);
