// What the readable listing knows of compiled firmware: which lines are code,
// which are data and which name code addresses, where the vector table stands
// and which routines the code calls through Z.
#pragma once

#include <cstdint>
#include <vector>

#include "address_set.h"
#include "code_starts.h"
#include "data_runs.h"
#include "decode_image.h"
#include "flash_symbols.h"
#include "line.h"

struct FirmwareFindings {
    // The lines, decoded again where the flow reached the second word of a
    // two-word line, and what each is.
    std::vector<Line> lines;
    std::vector<LineRole> roles;
    std::vector<VectorTable> vectorTables;     // the vector tables the image really has
    std::vector<std::uint32_t> indirectCalls;  // routines called through Z
    std::vector<std::uint32_t> reads;          // where the code reads tables, ascending
    std::vector<AddressLoad> addressLoads;     // the address loads of the code
    // The data addresses that the lds and sts lines of the code use, ascending.
    std::vector<std::uint16_t> dataAddresses;
};

struct FirmwareShape {
    std::uint32_t listed;        // words of the image that are listed
    std::uint32_t flashWords;    // of the part
    std::uint32_t vectorWords;   // per interrupt vector
    std::uint32_t vectors;       // of the part
    const AddressSet* given;     // the image's bytes that the file gives
    bool namesData;              // the part names data addresses: collect those lds and sts use
    std::uint32_t bootSections;  // of the part
    std::uint32_t smallestBootBytes;  // its smallest boot section; each next one twice the size
    std::uint32_t flashInData;        // where the data space shows the flash
    std::uint32_t flashInDataBytes;
    std::uint32_t flashInDataFrom;
    // What the program's symbols say: its functions are code and entries of
    // the flow, its objects in flash data. Null for none.
    const FlashSymbols* symbols = nullptr;
};

// Follows the flow from the starts of the blocks of code and their vector tables
// (at 0, where the file's data begins when it leaves word 0 out, as a
// bootloader's file does, and at the boot-section starts) through `lines`,
// which `decode` made; decodes again with `decode` where it must. Where the
// symbols tell code from data, the roles follow them.
FirmwareFindings AnalyseFirmware(std::vector<Line> lines, DecodeRequest decode,
                                 const FirmwareShape& shape);
