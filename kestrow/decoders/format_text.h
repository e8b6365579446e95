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
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>

// A function small enough and called often enough to be inlined everywhere:
// every line of the listing goes through it.
#if defined(__GNUC__)
#define KESTROW_ALWAYS_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define KESTROW_ALWAYS_INLINE __forceinline
#else
#define KESTROW_ALWAYS_INLINE inline
#endif

// A string literal usable as a template argument: the form's format string.
template <std::size_t N>
struct FormatText {
    char chars[N];
    constexpr FormatText(const char (&s)[N]) { std::copy_n(s, N, chars); }
    static constexpr std::size_t length = N - 1;
};

// Writes value in upper-case hexadecimal, at least `width` digits; returns
// the end of what it wrote.
char* WriteHex(char* out, unsigned value, int width);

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

// Copies `text` to `out` and returns its end: the literal pieces of a line.
inline char* Append(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// WriteHex for a width known at compile time; %02X and %04X, the widths of
// every byte and word a line shows, and the five digits of a word address
// above 0xFFFF, two digits at a time.
template <int Width>
KESTROW_ALWAYS_INLINE char* WriteHexOfWidth(char* out, unsigned value) {
    const char* pairs = format_detail::hexPairs.data();
    if constexpr (Width == 2) {
        if (value < 0x100) [[likely]] {
            std::memcpy(out, pairs + 2 * value, 2);
            return out + 2;
        }
    } else if constexpr (Width == 4 || Width == 5) {
        if (Width == 4 && value < 0x10000) [[likely]] {
            std::memcpy(out, pairs + 2 * (value >> 8), 2);
            std::memcpy(out + 2, pairs + 2 * (value & 0xFF), 2);
            return out + 4;
        }
        if (value < 0x100000) {
            *out = "0123456789ABCDEF"[value >> 16];
            std::memcpy(out + 1, pairs + 2 * (value >> 8 & 0xFF), 2);
            std::memcpy(out + 3, pairs + 2 * (value & 0xFF), 2);
            return out + 5;
        }
    }
    return WriteHex(out, value, Width);
}

// Operands that a listing may name: a destination word address, printed as
// "avr%04X" by the format, and a data address, printed as "0x%04X". A
// LineNaming writes them otherwise: labels of other widths and prefixes,
// numbers, register names.
struct Destination {
    std::int32_t target;
};
struct DataAddress {
    std::uint16_t address;
};
// What the listing writes in place of an immediate or a data address that it
// names: "low(2*avr0034)", "ram0100+1". The format's "0x" goes with the number.
struct Expression {
    std::string_view text;
};
// A name of at most four characters that stands in an array of four or more
// (a register's): copied at once, then as long as it is.
struct ShortName {
    const char* text;
    std::uint8_t length;
};

class LineNaming {
public:
    virtual char* WriteDestination(char* out, std::int32_t target) const = 0;
    virtual char* WriteDataAddress(char* out, std::uint16_t address) const = 0;

protected:
    ~LineNaming() = default;
};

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
KESTROW_ALWAYS_INLINE char* Convert(char* out, Arg arg, const LineNaming* naming) {
    if constexpr (std::same_as<Arg, Destination>) {
        static_assert(C.kind == 'X' && C.width == 4, "a destination is avr%04X");
        if (naming) return naming->WriteDestination(out, arg.target);
        return WriteHexOfWidth<4>(Write(out, "avr"), static_cast<unsigned>(arg.target));
    } else if constexpr (std::same_as<Arg, DataAddress>) {
        static_assert(C.kind == 'X' && C.width == 4, "a data address is 0x%04X");
        if (naming) return naming->WriteDataAddress(out, arg.address);
        return WriteHexOfWidth<4>(Write(out, "0x"), arg.address);
    } else if constexpr (std::same_as<Arg, Expression>) {
        static_assert(C.kind == 'X', "an expression stands for a number");
        return Append(out, arg.text);
    } else if constexpr (C.kind == 's' && std::same_as<Arg, ShortName>) {
        std::memcpy(out, arg.text, 4);
        return out + arg.length;
    } else if constexpr (C.kind == 's') {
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

// The format's text from begin to end, its length known to the compiler.
template <FormatText F, std::size_t Begin, std::size_t End>
KESTROW_ALWAYS_INLINE char* Literal(char* out) {
    std::memcpy(out, F.chars + Begin, End - Begin);
    return out + (End - Begin);
}

// The literal text before conversion C, less the prefix that its argument
// writes itself: "avr" of a destination, "0x" of a data address and of the
// number an expression stands for.
template <FormatText F, Conversion C, class Arg>
constexpr std::size_t LiteralEnd() {
    constexpr std::size_t prefix = std::same_as<Arg, Destination> ? 3
                                   : std::same_as<Arg, DataAddress> || std::same_as<Arg, Expression>
                                       ? 2
                                       : 0;
    static_assert(C.literalEnd - C.literalBegin >= prefix);
    if constexpr (prefix == 3) {
        static_assert(F.chars[C.literalEnd - 3] == 'a' && F.chars[C.literalEnd - 2] == 'v' &&
                      F.chars[C.literalEnd - 1] == 'r');
    } else if constexpr (prefix == 2) {
        static_assert(F.chars[C.literalEnd - 2] == '0' && F.chars[C.literalEnd - 1] == 'x');
    }
    return C.literalEnd - prefix;
}

}  // namespace format_detail

// Formats args at `out` as printf would with F, each Destination and
// DataAddress as `naming` writes it (as F does when it is null); returns the
// end. The caller leaves room for the longest line.
template <FormatText F, class... Args>
char* FormatInto(char* out, const LineNaming* naming, Args... args) {
    using namespace format_detail;
    static constexpr auto parts = Parse<F>();
    static_assert(parts.size() == sizeof...(Args) + 1, "argument count differs from the format");
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((out =
              Literal<F, parts[I].literalBegin,
                      LiteralEnd<F, parts[I], std::tuple_element_t<I, std::tuple<Args...>>>()>(out),
          out = Convert<parts[I]>(out, args, naming)),
         ...);
    }
    (std::index_sequence_for<Args...>{});
    return Literal<F, parts.back().literalBegin, parts.back().literalEnd>(out);
}
