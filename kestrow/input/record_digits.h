// The hexadecimal digits of one record of a text format (Intel HEX,
// S-records), kept as far as the longest record reaches, and the bytes they
// make: what both readers share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>

#include "byte_reader.h"

// A character's value as a hexadecimal digit, or 16 for any other.
inline constexpr std::uint8_t notADigit = 16;
inline constexpr std::array<std::uint8_t, 256> digitValues = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(notADigit);
    for (std::uint8_t d = 0; d < 10; ++d) values['0' + d] = d;
    for (std::uint8_t d = 0; d < 6; ++d) values['A' + d] = values['a' + d] = 10 + d;
    return values;
}();
// In a table of character kinds: a character passed over among the digits.
inline constexpr std::uint8_t skippedCharacter = notADigit + 1;

template <std::size_t Longest>
struct RecordDigits {
    static constexpr std::size_t longest = Longest;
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

// A line feed, or a carriage return directly before one, ends a line.
inline bool IsLineEnd(ByteReader& in, int c) {
    return c == '\n' || (c == '\r' && in.Skip('\n'));
}

// Reads the digits of a record, a block at a time (the loop that most of a
// file goes through), up to the first character that `kinds` calls neither a
// digit nor skipped; counts every digit, keeps as many as the record holds.
template <std::size_t Longest>
void ReadDigits(ByteReader& in, RecordDigits<Longest>& record,
                const std::array<std::uint8_t, 256>& kinds) {
    std::uint64_t digitCount = 0;
    for (auto [p, end] = in.Rest(); p != end; std::tie(p, end) = in.Rest()) {
        const unsigned char* const start = p;
        for (; p != end; ++p) {
            const std::uint8_t kind = kinds[*p];
            if (kind >= notADigit) {
                if (kind == skippedCharacter) continue;
                break;
            }
            if (digitCount < Longest) record.digits[digitCount] = kind;
            ++digitCount;
        }
        in.Take(static_cast<std::size_t>(p - start));
        if (p != end) break;  // stopped at another character
    }
    record.digitCount = digitCount;
}
