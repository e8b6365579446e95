// The names labels take: a symbol's own name, and without symbols the name of
// the vector whose handler the label is. Each is made valid for both avra and
// avr-as the same way:
//   - every character but A-Z, a-z, 0-9 and _ becomes _;
//   - a name of more than 200 characters is cut there;
//   - a name that begins with a digit, or that is a word of the assemblers
//     (a register, a mnemonic, PC, an operator such as lo8 or byte2), a name
//     the header defines (the part's registers, XL..ZH), one of the names the
//     listing makes itself (avr0123, sub0123) or a macro of the preprocessor
//     that avr-gcc runs (AVR, __AVR_ATmega328P__: __ and a capital) gets a _
//     in front;
//   - names that are then the same but for case (avra does not tell case
//     apart), and names that were cut, end in _ and their word address.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "device.h"
#include "labels.h"
#include "line.h"
#include "readable.h"
#include "symbols.h"

struct LabelNaming {
    const Part* part;
    // The symbols that may name words, by address (FlashSymbols::naming).
    std::span<const Symbol* const> symbols;
    // The lines, what each is, and the vector tables: whose handler each jump
    // of a slot names.
    std::span<const Line> lines;
    std::span<const LineRole> roles;
    std::span<const VectorTable> tables;
};

// A name for each address that a symbol names, by a fixed preference where
// several do: a function before an object, before a symbol nm does not tell
// (T, t), before another label, before the linker's bounds of its sections
// (__ctors_start, _etext); of each kind a global symbol before a weak one,
// before a local one; then the name first in order. An address without a
// symbol that the jump of one vector's slot names is that vector's handler,
// "INT0_handler"; the reset vector's is "RESET_handler" even when others
// jump there too; one that several other vectors share keeps its number.
// Ascending by address.
std::vector<NamedLabel> LabelNames(const LabelNaming& naming);
