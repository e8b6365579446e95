// The hexadecimal digits of one record of a text format (Intel HEX,
// S-records), kept as far as the longest record reaches, and the bytes they
// make: what both readers share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A character's value as a hexadecimal digit, or 16 for any other.
inline constexpr std::uint8_t notADigit = 16;
inline constexpr std::array<std::uint8_t, 256> digitValues = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(notADigit);
    for (std::uint8_t d = 0; d < 10; ++d) values['0' + d] = d;
    for (std::uint8_t d = 0; d < 6; ++d) values['A' + d] = values['a' + d] = 10 + d;
    return values;
}();

template <std::size_t Longest>
struct RecordDigits {
    std::uint64_t digitCount = 0;  // in all, also past what is kept
    std::uint8_t digits[Longest];
    // After Decode: the bytes of the digit pairs, and their sum.
    std::uint8_t bytes[Longest / 2];
    unsigned sum = 0;

    // The byte that digit pair `i` stands for.
    std::uint8_t Pair(unsigned i) const {
        return static_cast<std::uint8_t>(digits[2 * i] << 4 | digits[2 * i + 1]);
    }
    // For a record of the right length: every pair once, as a byte and into the sum.
    void Decode() {
        sum = 0;
        for (unsigned i = 0; i < digitCount / 2; ++i) sum += bytes[i] = Pair(i);
    }
};
