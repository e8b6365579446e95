// A set of addresses of one memory, as large as that memory: the bits of the
// largest part would cost the smallest a clearing of 64 KiB.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class AddressSet {
public:
    explicit AddressSet(std::size_t size = 0)
        : bits_((size + 63) / 64, 0), room_(64 * bits_.size()) {}

    bool test(std::size_t address) const {
        return address < room_ && (bits_[address / 64] >> (address % 64) & 1);
    }
    // Addresses beyond the set are none of the memory's: setting one does nothing.
    void set(std::size_t address) {
        if (address < room_) bits_[address / 64] |= std::uint64_t{1} << (address % 64);
    }
    // [first, end), a block of bits at a time.
    void set(std::size_t first, std::size_t end) {
        end = std::min(end, 64 * bits_.size());
        while (first < end) {
            const std::size_t n = std::min<std::size_t>(64 - first % 64, end - first);
            const std::uint64_t ones = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
            bits_[first / 64] |= ones << (first % 64);
            first += n;
        }
    }
    void reset() { bits_.assign(bits_.size(), 0); }
    bool operator==(const AddressSet&) const = default;
    bool none() const {
        return std::all_of(bits_.begin(), bits_.end(), [](std::uint64_t b) { return b == 0; });
    }
    std::size_t count() const {
        std::size_t n = 0;
        for (const std::uint64_t b : bits_) n += static_cast<std::size_t>(std::popcount(b));
        return n;
    }
    // The lowest address in the set, or `size` when it is empty.
    std::size_t first() const { return next(0, 64 * bits_.size()); }
    // The lowest address of [from, end) in the set, or `end`.
    std::size_t next(std::size_t from, std::size_t end) const {
        end = std::min(end, 64 * bits_.size());
        while (from < end) {
            const std::uint64_t bits = bits_[from / 64] >> (from % 64);
            if (bits) return std::min(end, from + static_cast<std::size_t>(std::countr_zero(bits)));
            from += 64 - from % 64;
        }
        return end;
    }
    // Whether any address of [first, end) is in the set.
    bool any(std::size_t first, std::size_t end) const { return next(first, end) < end; }

private:
    std::vector<std::uint64_t> bits_;
    std::size_t room_;  // the addresses the bits hold: the size, to the next 64
};
