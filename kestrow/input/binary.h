// The raw binary reader: the bytes are flash from address 0.
#pragma once

#include <cstdint>

#include "byte_reader.h"
#include "memory_image.h"

struct BinaryRead {
    bool readable = true;    // false after a read error
    std::uint64_t size = 0;  // the input's bytes, all of them counted
};

// Reads all of `in`, keeping the first `flashBytes` (at most the size of the
// flash of `memory`) in that flash; an input larger than that is the caller's
// fault to report, with the `size` it had.
BinaryRead ReadBinary(ByteReader& in, MemoryImage& memory, std::uint32_t flashBytes);
