// One growing buffer for the text of a whole listing: lines are pieces of it,
// written in place, without a string or an allocation of their own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

class TextBuffer {
public:
    // Room for n more bytes at the end, for the caller to fill.
    char* Extend(std::size_t n) {
        if (size_ + n > capacity_) Grow(size_ + n);
        char* at = bytes_.get() + size_;
        size_ += n;
        return at;
    }
    void Append(std::string_view text) {
        std::memcpy(Extend(text.size()), text.data(), text.size());
    }
    void Clear() { size_ = 0; }
    void Reserve(std::size_t n) {
        if (n > capacity_) Grow(n);
    }

    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

private:
    void Grow(std::size_t needed) {
        const std::size_t capacity = std::max(needed, 2 * capacity_ + 4096);
        auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_) std::memcpy(bytes.get(), bytes_.get(), size_);
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0, capacity_ = 0;
};
