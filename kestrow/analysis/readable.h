// What the readable listing knows of compiled firmware: which lines are code,
// which are data and which name code addresses, where the vector table stands
// and which routines the code calls through Z.
#pragma once

#include <cstdint>
#include <vector>

#include "address_set.h"
#include "data_runs.h"
#include "decode_image.h"
#include "line.h"

struct FirmwareFindings {
    // The lines, decoded again where the flow reached the second word of a
    // two-word line, and what each is.
    std::vector<Line> lines;
    std::vector<LineRole> roles;
    std::uint32_t vectorBase = 0;              // the word where the vector table begins
    std::vector<std::uint32_t> indirectCalls;  // routines called through Z
    // The data addresses that lds and sts lines use, in every decoding, ascending.
    std::vector<std::uint16_t> dataAddresses;
};

struct FirmwareShape {
    std::uint32_t listed;       // words of the image that are listed
    std::uint32_t flashWords;   // of the part
    std::uint32_t vectorWords;  // per interrupt vector
    std::uint32_t vectors;      // of the part
    const AddressSet* given;    // the image's bytes that the file gives
    bool namesData;             // the part names data addresses: collect those lds and sts use
};

// Follows the flow from the vector table (at 0, or where the file's data begins
// when it leaves word 0 out, as a bootloader's file does) through `lines`, which
// `decode` made; decodes again with `decode` where it must.
FirmwareFindings AnalyseFirmware(std::vector<Line> lines, DecodeRequest decode,
                                 const FirmwareShape& shape);
