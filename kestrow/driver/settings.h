// The settings of one run, as the command line chose them.
#pragma once

#include <cstdio>
#include <string>

#include "input_format.h"
#include "syntax.h"

// How a run lists: one value, made by the command line. The historic form is
// the value built by default.
struct Settings {
    std::FILE* messages = nullptr;     // where the loader's messages go; null: the listing's stream
    std::string messagePrefix;         // put in front of each message
    bool standardInputAsDash = false;  // the file name "-" reads standard input
    // Says what the historic form passes over in silence: an image without
    // flash data, EEPROM data beyond the part's EEPROM.
    bool explain = false;
    // The listing assembles back to the image: see RoundTrip.
    bool roundTrip = false;
    // Data records at avr-gcc's addresses of the other memories: EEPROM at
    // 0x810000, fuses at 0x820000, lock bits at 0x830000, the signature at
    // 0x840000. The readers keep them apart from the flash image.
    bool otherMemories = false;
    // The listing of compiled firmware: code and data apart, text as text,
    // vectors and extended I/O by name, erased flash skipped. Off in the
    // historic form and with --plain.
    bool readable = false;
    // Each instruction line also gives its cycles on the part's core and the
    // status flags it changes.
    bool cycles = false;
    // The assembler the listing is written for.
    const Syntax* syntax = &AvraSyntax();
    // How the file is read: the historic form always reads Intel HEX.
    InputFormat inputFormat = InputFormat::kIntelHex;
    // --symbols: avr-nm's listing of the program's symbols, in place of those
    // of an ELF file; empty for none.
    std::string symbolFile;
};
