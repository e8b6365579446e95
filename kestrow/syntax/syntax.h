// The assembler a listing is written for. Everything that differs between
// avra and the GNU assembler (avr-as, through avr-gcc) is data here, and the
// one listing writer consults it; the decoders print the same operands for both.
#pragma once

#include <cstdint>
#include <string_view>

#include "device.h"

struct Syntax {
    std::string_view name;  // as --syntax takes it
    // The header: how the part is named, an I/O register and a register alias
    // defined, and the code section opened; %s and %02X as printf takes them.
    const char* deviceLine;    // "\t\t.device %s" in avra; a comment where the part goes elsewhere
    const char* equatePrefix;  // in front of the name of an I/O register
    const char* equateValue;   // between the name and the address's two hex digits
    const char* aliasPrefix;   // in front of a register alias: ".def XL" / "#define XL"
    const char* aliasValue;    // between the alias and the register
    const char* codeSection;   // the line that opens the flash
    const char* dataSection;   // the line that opens the EEPROM
    const char* footer;        // the last line
    // A comment in the header that says how to assemble the listing: %s is
    // avr-gcc's name of the part. Null for none.
    const char* assembleHint;
    const char* bytes;  // the directive of a data row of bytes
    const char* words;  // and of words
    // The directive of quoted text, and whether it takes numbers beside the
    // text on one line (avra's .db does; avr-as has .ascii for text alone).
    const char* text;
    bool textWithNumbers;
    // A line after the header's .org 0, or null: a label for the start of flash.
    const char* originLine;
    // A word that names a code address, around the label: avr-as's labels are
    // byte addresses. Its pm() would make a word address, but on parts above
    // 128 KiB the linker then puts a jump stub in between; half the distance
    // from the start of flash is the word address itself.
    const char* codeAddressBefore;
    const char* codeAddressAfter;
    // .org, and destinations written as numbers, count words (avra) or bytes.
    unsigned addressUnit;
    const char* orgFill;  // after an .org's address: what a gap is filled with
    // How an I/O address without a name is written: "$3F" or "0x3F".
    const char* ioNumberPrefix;
    // The forms the assembler refuses for a part, or assembles to other words.
    FormSet Part::*lacking;
    // Refuses r0..r15 on the reduced core, which has r16..r31 alone (avr-as
    // does; avra takes them and writes the word).
    bool reducedCoreRefusesLowRegisters;
    // movw names its pairs by the low register alone ("r24", not "r25:r24").
    bool pairsByLowRegister;
    // An immediate that names an address: its low and high byte ("low(" and
    // "high(" around the address), the same of a code address (avr-as counts
    // labels in bytes and has pm_lo8 and pm_hi8 for words), and what makes the
    // label of a data row its byte address ("2*" in avra, which counts labels
    // in words).
    const char* lowByte;
    const char* highByte;
    const char* codeLowByte;
    const char* codeHighByte;
    const char* labelBytes;
};

const Syntax& AvraSyntax();
const Syntax& GnuSyntax();
// The syntax by its name in any case, or null.
const Syntax* FindSyntax(std::string_view name);
