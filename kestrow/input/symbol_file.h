// The reader of symbol files: what avr-nm writes of a program, for an input
// (a HEX file, S-records, a binary) that carries no symbols of its own.
#pragma once

#include <optional>
#include <string>

#include "image.h"
#include "symbols.h"

struct SymbolFileRead {
    std::optional<Symbols> symbols;  // none after a fault
    std::string fault;               // the first fault, naming the file and line
};

// Reads avr-nm's BSD listing ("ADDRESS [SIZE] LETTER NAME" a line, as
// avr-nm, avr-nm -n, -S and --size-sort write it) or its System V one
// (avr-nm -f sysv: "NAME|VALUE|CLASS|TYPE|SIZE|LINE|SECTION"), which also says
// which symbols are functions and which objects. The symbols are those the
// ELF file gives, with what the listing does not tell left kUntold or empty.
SymbolFileRead ReadSymbolFile(const Source& source);
