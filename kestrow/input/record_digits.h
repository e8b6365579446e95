// The hexadecimal digits of one record of a text format (Intel HEX,
// S-records), kept as far as the longest record reaches, and the bytes they
// make: what both readers share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

// Two characters (the first in the high byte) as the byte their hexadecimal
// digits make, marked with aPair, or 0 when either is no digit: most of a file
// goes through this table, two characters at a time. Only the pairs of digits
// are written, so that building it stays within what compilers evaluate.
inline constexpr std::uint16_t aPair = 0x100;
inline constexpr std::array<std::uint16_t, 65536> pairValues = [] {
    std::array<std::uint16_t, 65536> values{};
    constexpr char digits[] = "0123456789ABCDEFabcdef";
    for (const char first : std::string_view(digits)) {
        for (const char second : std::string_view(digits)) {
            const auto high = static_cast<unsigned char>(first),
                       low = static_cast<unsigned char>(second);
            values[high << 8 | low] =
                static_cast<std::uint16_t>(aPair | digitValues[high] << 4 | digitValues[low]);
        }
    }
    return values;
}();

// The digits of one record as the bytes their pairs make, as far as the
// longest record reaches, how many digits there were in all, and the sum of
// the bytes.
template <std::size_t Longest>
struct RecordDigits {
    std::uint64_t digitCount = 0;  // in all, also past what is kept
    std::uint8_t bytes[Longest / 2];
    unsigned sum = 0;  // of the bytes of every whole pair

    // The byte that digit pair `i` stands for.
    std::uint8_t Pair(unsigned i) const { return bytes[i]; }
};

// A line feed, or a carriage return directly before one, ends a line.
inline bool IsLineEnd(ByteReader& in, int c) {
    return c == '\n' || (c == '\r' && in.Skip('\n'));
}

// Reads the digits of a record, a block at a time, up to the first character
// that `kinds` calls neither a digit nor skipped; counts every digit, keeps as
// many as the record holds.
template <std::size_t Longest>
void ReadDigits(ByteReader& in, RecordDigits<Longest>& record,
                const std::array<std::uint8_t, 256>& kinds) {
    std::uint64_t n = 0;
    unsigned sum = 0;
    std::uint8_t high = 0;  // the first digit of a pair, shifted
    for (bool stopped = false; !stopped;) {
        const auto [first, end] = in.Rest();
        if (first == end) break;
        const unsigned char* p = first;
        while (p != end) {
            // Two digits at a time: nearly every record is digits alone.
            if (n % 2 == 0) {
                const unsigned char* const pairsEnd = p + ((end - p) & ~std::ptrdiff_t{1});
                for (; p != pairsEnd; p += 2, n += 2) {
                    const unsigned pair = pairValues[p[0] << 8 | p[1]];
                    if (pair < aPair) break;
                    if (n < Longest) record.bytes[n / 2] = static_cast<std::uint8_t>(pair);
                    sum += pair - aPair;
                }
                if (p == end) break;
            }
            const std::uint8_t kind = kinds[*p];
            if (kind >= notADigit) {
                if (kind != skippedCharacter) {
                    stopped = true;
                    break;
                }
            } else if (n++ % 2 == 0) {
                high = static_cast<std::uint8_t>(kind << 4);
            } else {
                if (n <= Longest) record.bytes[n / 2 - 1] = static_cast<std::uint8_t>(high | kind);
                sum += high | kind;
            }
            ++p;
        }
        in.Take(static_cast<std::size_t>(p - first));
    }
    record.digitCount = n;
    record.sum = sum;
}
