// The one writer of the listing: header, entries, the EEPROM data block, the
// other memories, footer. Every character of the listing is made here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "address_operands.h"
#include "code_starts.h"
#include "device.h"
#include "entries.h"
#include "instruction.h"
#include "labels.h"
#include "memory_image.h"
#include "references.h"
#include "syntax.h"

struct ListingInput {
    const Part* part;
    const Syntax* syntax;
    const DecodeContext* context;
    bool readable;              // vector and extended I/O names
    bool cycles = false;        // each instruction's cycles and the flags it changes
    const std::uint8_t* image;  // the words, by word address
    std::uint32_t wordCount;    // of the image
    std::span<const Line> lines;
    std::span<const Entry> entries;
    const Labels* labels;
    const References* references = nullptr;        // said above the labels, or none
    std::span<const VectorTable> vectorTables;     // that the readable listing found
    std::span<const std::uint16_t> dataAddresses;  // the lds and sts use: the header names them
    const AddressSet* text = nullptr;              // the bytes of data rows that are text
    std::span<const AddressOperand> operands;      // that name what they address, by line
    std::span<const Variable> variables;           // in SRAM: the header names them
    const std::vector<std::uint8_t>* eeprom = nullptr;  // the data block, or none
    const SmallMemory* fuses = nullptr;  // and the lock bits and signature, as comments
    const SmallMemory* lockBits = nullptr;
    const SmallMemory* signature = nullptr;
};

void WriteListing(std::FILE* file, const ListingInput& input);
