/*
 * Gives a test a stdio stream on a scratch file and reads back what was written through it.
 */
#include "memory_stream.h"

#include <stdexcept>

namespace test_support {

MemoryStream::MemoryStream() : stream_(std::fopen(dir_.Path("stream").c_str(), "w+b")) {
    if (!stream_) throw std::runtime_error("cannot open a stream in " + dir_.path().string());
}

MemoryStream::~MemoryStream() {
    std::fclose(stream_);
}

std::string MemoryStream::Text() const {
    std::fflush(stream_);
    const long end = std::ftell(stream_);
    std::string text(end > 0 ? static_cast<std::size_t>(end) : 0, '\0');
    // A stream open for update needs a seek between writing and reading; the second seek puts
    // writing back where it stopped.
    std::fseek(stream_, 0, SEEK_SET);
    const std::size_t got = std::fread(text.data(), 1, text.size(), stream_);
    text.resize(got);
    std::fseek(stream_, end, SEEK_SET);
    return text;
}

}  // namespace test_support
