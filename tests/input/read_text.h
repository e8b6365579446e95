// Runs a reader of the input room on bytes the test writes to a scratch file.
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "byte_reader.h"
#include "memory_image.h"
#include "support/temp_dir.h"

namespace test_support {

// An image of 64 KiB, as for the AT90S8515.
inline MemoryImage SmallPartImage(bool otherMemories = true) {
    return MemoryImage(0x10000, otherMemories);
}

// Calls `read(ByteReader&)` on a file that holds `bytes`, and returns what it returns.
template <typename Read>
auto ReadText(const std::string& bytes, Read read) {
    const TempDir dir;
    const std::unique_ptr<std::FILE, FileCloser> file(
        std::fopen(dir.Write("input", bytes).c_str(), "rb"));
    if (!file) throw std::runtime_error("cannot open the scratch file");
    ByteReader in(file.get());
    return read(in);
}

}  // namespace test_support
