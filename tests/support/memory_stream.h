// A stdio stream whose bytes the test reads back.
#pragma once

#include <cstdio>
#include <string>

#include "temp_dir.h"

namespace test_support {

// Backed by a binary file in a scratch directory of its own, so that every platform keeps
// the bytes exactly as written.
class MemoryStream {
public:
    MemoryStream();
    ~MemoryStream();
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    std::FILE* get() const { return stream_; }
    // Everything written so far; writing may go on afterwards.
    std::string Text() const;

private:
    TempDir dir_;
    std::FILE* stream_;
};

}  // namespace test_support
