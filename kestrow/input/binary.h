// The raw binary reader: the bytes are flash from address 0.
#pragma once

#include <cstdint>

#include "byte_reader.h"
#include "memory_image.h"

struct BinaryRead {
    bool readable = true;    // false after a read error
    std::uint64_t size = 0;  // the input's bytes, all of them counted
};

// Reads all of `in`, keeping in the flash of `memory` the first `flashBytes`
// (at most the flash's size);// an input larger than that is the caller's fault to report, naming
// `size`.
BinaryRead ReadBinary(ByteReader& in, MemoryImage& memory, std::uint32_t flashBytes);
