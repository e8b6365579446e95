// Collects the listing in pieces of 64 KiB for the stream: one write to the
// system per piece, whatever the stream's own buffering.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

class Output {
public:
    // Room that every line of the listing fits in.
    static constexpr std::size_t lineRoom = 2048;

    explicit Output(std::FILE* file) : file_(file) {}
    ~Output() { Flush(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Room for lineRoom bytes at the end, to write in place; Commit says where
    // the writing ended.
    char* Room() {
        if (used_ + lineRoom > sizeof buffer_) Flush();
        return buffer_ + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_); }

    void Write(std::string_view text) {
        if (text.size() < sizeof buffer_ - used_) {  // the common case: room for it
            std::memcpy(buffer_ + used_, text.data(), text.size());
            used_ += text.size();
            return;
        }
        while (!text.empty()) {
            const std::size_t n = std::min(text.size(), sizeof buffer_ - used_);
            std::memcpy(buffer_ + used_, text.data(), n);
            used_ += n;
            text.remove_prefix(n);
            if (used_ == sizeof buffer_) Flush();
        }
    }
    void WriteLine(std::string_view text) {
        Write(text);
        Write("\n");
    }
    void Flush() {
        std::fwrite(buffer_, 1, used_, file_);
        used_ = 0;
        std::fflush(file_);
    }

private:
    std::FILE* file_;
    char buffer_[1 << 16];
    std::size_t used_ = 0;
};
