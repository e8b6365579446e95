/*
 * Copies the input block by block into flash from address 0, and keeps counting once flash is full
 * so that the caller can report the true size.
 */
#include "binary.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

BinaryRead ReadBinary(ByteReader& in, MemoryImage& memory, std::uint32_t flashBytes) {
    BinaryRead read;
    for (auto [p, end] = in.Rest(); p != end; std::tie(p, end) = in.Rest()) {
        const auto block = static_cast<std::size_t>(end - p);
        if (read.size < flashBytes) {
            // With 20000 bytes of flash, a second block of 16384 keeps 3616.
            const auto kept =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(block, flashBytes - read.size));
            memory.flash.Store(static_cast<std::uint32_t>(read.size), p, kept);
        }
        read.size += block;
        in.Take(block);
    }
    read.readable = !in.Failed();
    return read;
}
