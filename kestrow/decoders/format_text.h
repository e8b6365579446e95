// Format strings as template arguments, checked and parsed at compile time.
// Each instruction line is formatted with the subset of printf conversions
// the forms use (%s, %i, %0NX), without the cost of parsing the format at
// run time for every word.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

// A string literal usable as a template argument: the form's format string.
template <std::size_t N>
struct FormatText {
    char chars[N];
    constexpr FormatText(const char (&s)[N]) { std::copy_n(s, N, chars); }
    static constexpr std::size_t length = N - 1;
};

// Writes value in upper-case hexadecimal, at least `width` digits; returns
// the end of what it wrote.
inline char* WriteHex(char* out, unsigned value, int width) {
    int n = width;
    while (n < 8 && value >> (4 * n) != 0) ++n;  // a value wider than asked
    for (int i = n - 1; i >= 0; --i) {
        out[i] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    }
    return out + n;
}

namespace format_detail {
// "00" to "FF": two digits at a time.
inline constexpr auto hexPairs = [] {
    std::array<char, 512> pairs{};
    for (int b = 0; b < 256; ++b) {
        pairs[2 * b] = "0123456789ABCDEF"[b >> 4];
        pairs[2 * b + 1] = "0123456789ABCDEF"[b & 0xF];
    }
    return pairs;
}();
}  // namespace format_detail

// WriteHex for a width known at compile time; %02X and %04X, the widths of
// every byte and word a line shows, two digits at a time.
template <int Width>
char* WriteHexOfWidth(char* out, unsigned value) {
    if constexpr (Width == 2 || Width == 4) {
        if (value >> (4 * Width) == 0) {
            for (int i = Width / 2 - 1; i >= 0; --i) {
                std::copy_n(&format_detail::hexPairs[2 * (value & 0xFF)], 2, out + 2 * i);
                value >>= 8;
            }
            return out + Width;
        }
    }
    return WriteHex(out, value, Width);
}

namespace format_detail {

struct Conversion {
    std::size_t literalBegin = 0, literalEnd = 0;  // text written before it
    char kind = 0;                                 // 's', 'i' or 'X'; 0 for the final text
    int width = 0;                                 // least number of digits of 'X'
};

template <FormatText F>
constexpr std::size_t CountConversions() {
    std::size_t n = 0;
    for (std::size_t i = 0; i < F.length; ++i) n += F.chars[i] == '%';
    return n;
}

// The conversions in order, then the text after the last one.
template <FormatText F>
constexpr auto Parse() {
    std::array<Conversion, CountConversions<F>() + 1> parts{};
    std::size_t part = 0, literal = 0;
    for (std::size_t i = 0; i < F.length; ++i) {
        if (F.chars[i] != '%') continue;
        Conversion c{literal, i};
        ++i;
        if (F.chars[i] == '0') {
            ++i;
            while (F.chars[i] >= '0' && F.chars[i] <= '9')
                c.width = c.width * 10 + (F.chars[i++] - '0');
            if (F.chars[i] != 'X') throw "only %0NX takes a width";
        }
        if (F.chars[i] != 's' && F.chars[i] != 'i' && F.chars[i] != 'X')
            throw "unsupported conversion";
        c.kind = F.chars[i];
        parts[part++] = c;
        literal = i + 1;
    }
    parts[part] = Conversion{literal, F.length};
    return parts;
}

inline char* Write(char* out, const char* s) {
    while (*s) *out++ = *s++;
    return out;
}

inline char* WriteDecimal(char* out, int value) {
    char digits[12];
    int n = 0;
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *out++ = '-';
    while (n > 0) *out++ = digits[--n];
    return out;
}

template <Conversion C, class Arg>
char* Convert(char* out, Arg arg) {
    if constexpr (C.kind == 's') {
        static_assert(std::same_as<Arg, const char*>, "%s takes a name");
        return Write(out, arg);
    } else if constexpr (C.kind == 'X') {
        static_assert(std::unsigned_integral<Arg>, "%X takes an unsigned value");
        return WriteHexOfWidth<C.width>(out, arg);
    } else {
        static_assert(std::same_as<Arg, int>, "%i takes an int");
        return WriteDecimal(out, arg);
    }
}

template <FormatText F>
char* Literal(char* out, std::size_t begin, std::size_t end) {
    return std::copy(F.chars + begin, F.chars + end, out);
}

}  // namespace format_detail

// Formats args into text as printf would with F and returns the length; the
// longest line of any form is far below the buffer's size, which the
// assertion keeps true.
template <FormatText F, std::size_t N, class... Args>
std::size_t FormatInto(char (&text)[N], Args... args) {
    using namespace format_detail;
    static constexpr auto parts = Parse<F>();
    static_assert(parts.size() == sizeof...(Args) + 1, "argument count differs from the format");
    static_assert(F.length + 20 * sizeof...(Args) < N);
    char* out = text;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((out = Literal<F>(out, parts[I].literalBegin, parts[I].literalEnd),
          out = Convert<parts[I]>(out, args)),
         ...);
    }
    (std::index_sequence_for<Args...>{});
    out = Literal<F>(out, parts.back().literalBegin, parts.back().literalEnd);
    *out = '\0';
    return static_cast<std::size_t>(out - text);
}
