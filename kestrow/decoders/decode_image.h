// Decoding: the words of an image as lines, one value per instruction.
#pragma once

#include <cstdint>
#include <vector>

#include "address_set.h"
#include "form_table.h"
#include "instruction.h"
#include "line.h"

struct DecodeRequest {
    // The image's bytes, with two more behind the last word for the second word
    // of a two-word instruction there.
    const std::uint8_t* bytes;
    std::uint32_t words;  // lines from word 0 up to this one
    const DecodeContext* context;
    FormSet optional;  // the forms only some cores have that the part has
    // Word addresses where a line must begin: a two-word form before one is a
    // word alone. Null for none.
    const AddressSet* starts = nullptr;
    // Stretches of this many erased words (0xFFFF) or more become one line, a
    // gap, instead of a line each; 0 for none.
    std::uint32_t gapsFrom = 0;
};

// The lines in address order, covering every word from 0 on.
std::vector<Line> DecodeImage(const DecodeRequest& request);
