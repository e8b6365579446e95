#include "data_runs.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "find_byte.h"

namespace {

constexpr std::array<bool, 256> printable = [] {
    std::array<bool, 256> p{};
    for (int c = 0x20; c <= 0x7E; ++c) p[c] = true;
    p['\r'] = p['\n'] = p['\t'] = true;
    return p;
}();

// Where the code names or reads the run's first byte, two characters do: the
// short strings that firmware prints (" V", "ms") are objects of their own.
constexpr std::size_t kEndedText = 3, kNamedText = 2, kLongText = 24;

// Whether a printable run holds a letter or a digit (bit masks and the like
// that happen to be printable often do not).
bool Alphanumeric(const std::uint8_t* bytes, std::size_t count) {
    return std::any_of(bytes, bytes + count, [](unsigned char c) {
        return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9');
    });
}

// Whether a printable run reads as words: blanks between them, and letters for
// most of it (tables of numbers that happen to be printable have neither).
bool Wordy(const std::uint8_t* bytes, std::size_t count) {
    std::size_t letters = 0, blanks = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char c = bytes[i];
        letters += (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        blanks += c == ' ';
    }
    return blanks > 0 && 2 * letters >= count;
}

// Marks the text among the bytes [from, to) of a stretch of data; a printable
// run ends where an object begins (`starts`, ascending, from `start` on).
void MarkText(const std::uint8_t* image, std::size_t from, std::size_t to, AddressSet& text,
              std::span<const std::uint32_t> starts, std::size_t& start) {
    for (std::size_t b = from; b < to;) {
        if (!printable[image[b]]) {
            ++b;
            continue;
        }
        while (start < starts.size() && starts[start] <= b) ++start;
        const std::size_t stop =
            start < starts.size() ? std::min<std::size_t>(to, starts[start]) : to;
        std::size_t end = b;
        while (end < stop && printable[image[end]]) ++end;
        // The zero that ends a string may be the first byte of the next object:
        // objects begin at byte addresses, rows and reads at words. It ends the
        // text then, and stays the next object's, when the run is an object of
        // its own: it begins one, or follows a string's zero. The printable
        // tail of a table before the next one is no text.
        const bool named = start > 0 && starts[start - 1] == b;
        const bool begins = b == from || image[b - 1] == 0 || named;
        const bool ended = end < stop ? image[end] == 0 : end < to && image[end] == 0 && begins;
        if ((ended && end - b >= (named ? kNamedText : kEndedText) &&
             Alphanumeric(image + b, end - b)) ||
            (end - b >= kLongText && Wordy(image + b, end - b)))
            text.set(b, end + (ended && end < stop ? 1 : 0));
        b = end;
    }
}

}  // namespace

AddressSet TextBytes(const std::uint8_t* image, std::span<const Line> lines,
                     std::span<const LineRole> roles, std::uint32_t listed,
                     std::span<const std::uint32_t> starts) {
    AddressSet text(2 * std::size_t{listed});
    std::size_t start = 0;
    for (std::size_t i = 0; (i = FindByte(roles, i, LineRole::kData)) < lines.size();) {
        const auto from = static_cast<std::size_t>(lines[i].address);
        while (i < lines.size() && roles[i] == LineRole::kData) ++i;
        const Line& last = lines[i - 1];
        const std::size_t to =
            std::min<std::size_t>(static_cast<std::size_t>(last.address) + last.words, listed);
        MarkText(image, 2 * from, 2 * to, text, starts, start);
    }
    return text;
}

// Found from the zero bytes, which memchr finds quickly.
bool HoldsText(const std::uint8_t* bytes, std::size_t count) {
    for (const std::uint8_t* zero = bytes;
         (zero = static_cast<const std::uint8_t*>(std::memchr(zero, 0, count - (zero - bytes))));
         ++zero) {
        if (zero - bytes >= 4 && printable[zero[-1]] && printable[zero[-2]] &&
            printable[zero[-3]] && printable[zero[-4]])
            return true;
        if (zero + 1 == bytes + count) break;
    }
    return false;
}
