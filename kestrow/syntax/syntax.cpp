/*
 * Holds the two assembler dialects as constant tables of text pieces and switches, and finds one
 * by its name. Each table is a local static, built on the first call and alive until the program
 * ends, so the references and pointers given out stay valid. The designated initializers must keep
 * the order in which Syntax declares its fields.
 */
#include "syntax.h"

#include <algorithm>
#include <cctype>

// avra 1.4.2: the chip maker's assembler language.
const Syntax& AvraSyntax() {
    // Labels count words here, so a code address is the bare label and both wrapping strings are
    // empty. A data row at word 0x0100 has byte address 0x0200, which the "2*" prefix yields.
    static const Syntax avra{
        .name = "avra",
        .deviceLine = "\t\t.device %s",
        .equatePrefix = "\t\t.equ\t",
        .equateValue = "\t=$",
        .aliasPrefix = "\t\t.def\t",
        .aliasValue = "\t=",
        .codeSection = "\t\t.cseg",
        .dataSection = "\t\t.eseg",
        .footer = "\t\t.exit",
        .assembleHint = nullptr,
        .bytes = ".db",
        .words = ".dw",
        .text = ".db",
        .textWithNumbers = true,
        .originLine = nullptr,
        .codeAddressBefore = "",
        .codeAddressAfter = "",
        .addressUnit = 1,
        .orgFill = "",
        .ioNumberPrefix = "$",
        .lacking = &Part::lacking,
        .reducedCoreRefusesLowRegisters = false,
        .pairsByLowRegister = false,
        .lowByte = "low(",
        .highByte = "high(",
        .codeLowByte = "low(",
        .codeHighByte = "high(",
        .labelBytes = "2*",
    };
    return avra;
}

// avr-as through avr-gcc, which runs a .S file through the C preprocessor:
// register aliases are macros (avr-as has no .def), "$" is no hexadecimal
// prefix, .org and numeric destinations count bytes, .org fills with zeros
// unless told, and the EEPROM is a section of its own.
const Syntax& GnuSyntax() {
    // The label that originLine defines must be the one codeAddressAfter subtracts. A label 0x200
    // bytes past it gives (label - .Lflash) / 2 = 0x100, the word address.
    static const Syntax gnu{
        .name = "gnu",
        .deviceLine = ";\t\t%s",
        .equatePrefix = "\t\t.equ\t",
        .equateValue = ", 0x",
        .aliasPrefix = "#define ",
        .aliasValue = " ",
        .codeSection = "\t\t.text",
        .dataSection = "\t\t.section .eeprom,\"aw\",@progbits",
        .footer = "\t\t.end",
        .assembleHint = "; Assemble with: avr-gcc -nostdlib -mmcu=%s listing.S -o listing.elf",
        .bytes = ".byte",
        .words = ".word",
        .text = ".ascii",
        .textWithNumbers = false,
        .originLine = ".Lflash:",
        .codeAddressBefore = "(",
        .codeAddressAfter = " - .Lflash) / 2",
        .addressUnit = 2,
        .orgFill = ", 0xFF",
        .ioNumberPrefix = "0x",
        .lacking = &Part::gnuLacking,
        .reducedCoreRefusesLowRegisters = true,
        .pairsByLowRegister = true,
        .lowByte = "lo8(",
        .highByte = "hi8(",
        .codeLowByte = "pm_lo8(",
        .codeHighByte = "pm_hi8(",
        .labelBytes = "",
    };
    return gnu;
}

const Syntax* FindSyntax(std::string_view name) {
    // With both ends given, std::equal also requires equal lengths, so "gn" does not match "gnu"
    // and a longer name is not read past its end.
    const auto sameIgnoringCase = [](std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) ==
                   std::tolower(static_cast<unsigned char>(y));
        });
    };
    // The names are taken from the tables themselves, so a further dialect needs only its own
    // function and a place in this list.
    for (const Syntax* syntax : {&AvraSyntax(), &GnuSyntax()})
        if (sameIgnoringCase(syntax->name, name)) return syntax;
    return nullptr;
}
