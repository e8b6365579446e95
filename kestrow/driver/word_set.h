// A set of word addresses of one part's flash, as large as that flash: the
// bits of the largest part would cost the smallest a clearing of 64 KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class WordSet {
public:
    explicit WordSet(std::size_t words = 0) : bits_((words + 63) / 64, 0) {}

    bool test(std::size_t word) const {
        return word / 64 < bits_.size() && (bits_[word / 64] >> (word % 64) & 1);
    }
    // Words beyond the set are none of the part's: setting one does nothing.
    void set(std::size_t word) {
        if (word / 64 < bits_.size()) bits_[word / 64] |= std::uint64_t{1} << (word % 64);
    }
    void reset() { bits_.assign(bits_.size(), 0); }
    bool none() const {
        for (const std::uint64_t b : bits_) {
            if (b) return false;
        }
        return true;
    }

    // The set as it stands, for loops that write text meanwhile: a reader
    // whose pointers the writes cannot move.
    struct View {
        const std::uint64_t* bits;
        std::size_t count;
        bool test(std::size_t word) const {
            return word / 64 < count && (bits[word / 64] >> (word % 64) & 1);
        }
    };
    View view() const { return {bits_.data(), bits_.size()}; }

private:
    std::vector<std::uint64_t> bits_;
};
