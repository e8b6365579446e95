// The strict Intel HEX reader: the first fault in a file ends the reading
// with one message naming its line.
#include "intel_hex.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <tuple>

#include "record_digits.h"

namespace {

constexpr char syntaxError[] = "Syntax error in HEX-File: ";
// No record can hold more digits than this: 255 data bytes and ten more.
constexpr std::size_t longestRecord = 2 * 255 + 10;
// After a record mark: a digit's value, or one of these.
enum : std::uint8_t { blank = notADigit, other };

constexpr std::array<std::uint8_t, 256> characterKinds = [] {
    std::array<std::uint8_t, 256> kinds = digitValues;
    for (std::uint8_t& kind : kinds) {
        if (kind == notADigit) kind = other;
    }
    kinds[' '] = kinds['\t'] = blank;
    return kinds;
}();

// The digits after a record mark.
struct Record : RecordDigits<longestRecord> {
    // The checksum makes the sum of the count, address, type, data and
    // checksum bytes a multiple of 256.
    bool SumIsRight() const { return sum % 256 == 0; }
};

enum class LineKind { none, empty, unmarked, notAllowed, record, unreadable };

// A line feed, or a carriage return directly before one, ends a line.
bool IsLineEnd(ByteReader& in, int c) {
    return c == '\n' || (c == '\r' && in.Skip('\n'));
}

// Reads one physical line. Anything may stand before the record mark; after
// it only digits, blanks and tabs, and the line is left at the first other
// character.
LineKind ReadLine(ByteReader& in, Record& record) {
    for (bool empty = true;; empty = false) {
        const int c = in.Next();
        if (c < 0)
            return in.Failed() ? LineKind::unreadable : empty ? LineKind::none : LineKind::unmarked;
        if (IsLineEnd(in, c)) return empty ? LineKind::empty : LineKind::unmarked;
        if (c == ':') break;
    }
    // The digits, a block at a time: the loop that most of a file goes through.
    std::uint64_t digitCount = 0;
    for (auto [p, end] = in.Rest(); p != end; std::tie(p, end) = in.Rest()) {
        const unsigned char* const start = p;
        for (; p != end; ++p) {
            const std::uint8_t kind = characterKinds[*p];
            if (kind >= 16) {
                if (kind == blank) continue;
                break;
            }
            if (digitCount < longestRecord) record.digits[digitCount] = kind;
            ++digitCount;
        }
        in.Take(static_cast<std::size_t>(p - start));
        if (p != end) break;  // stopped at another character
    }
    record.digitCount = digitCount;
    const int c = in.Next();
    if (c < 0) return in.Failed() ? LineKind::unreadable : LineKind::record;
    return IsLineEnd(in, c) ? LineKind::record : LineKind::notAllowed;
}

}  // namespace

ReadResult ReadIntelHex(ByteReader& in, MemoryImage& memory, long long lineNumber) {
    Record record;
    std::uint64_t base = 0;  // from the last extended address record
    // After an extended segment address record the offsets wrap inside the
    // segment's 64 KiB; after a linear one they run on.
    bool segmented = false;
    const auto highestImageAddress = static_cast<unsigned>(memory.flash.bytes.size() - 1);
    char message[320];

    const auto fail = [&](const char* what) {
        std::snprintf(message, sizeof message, "%s%s. Line #%lld", syntaxError, what, lineNumber);
        return ReadResult{ReadResult::Kind::kFault, message};
    };

    // Every physical line counts, blank ones too.
    for (LineKind line; (line = ReadLine(in, record)) != LineKind::none;) {
        // A file that opens but cannot be read (a directory, a failing disk)
        // is as unusable as one that does not open.
        if (line == LineKind::unreadable) return ReadResult{ReadResult::Kind::kUnreadable, ""};
        ++lineNumber;
        if (line == LineKind::empty) continue;
        if (line == LineKind::unmarked) return fail("No record mark found");
        if (line == LineKind::notAllowed) return fail("Characters found which are not allowed");
        if (record.digitCount == 0) continue;
        if (record.digitCount == 1) return fail("Length error");

        const unsigned count = record.Pair(0);
        if (record.digitCount != 2 * count + 10) return fail("Data record length error");
        record.Decode();
        const std::uint8_t* const bytes = record.bytes;
        const unsigned loadAddress = bytes[1] * 256 + bytes[2];
        const unsigned type = bytes[3];

        if (type != 0) {
            // Of the other records only the extended address ones are acted on,
            // and one of another length would move the data after it elsewhere.
            if (type == 2 || type == 4) {
                if (count != 2) return fail("Extended address record length error");
                if (!record.SumIsRight()) return fail("Bad checksum");
                const std::uint64_t value = bytes[4] * 256 + bytes[5];
                base = type == 2 ? value * 16 : value << 16;
                segmented = type == 2;
            }
            continue;
        }

        std::uint64_t address = base + loadAddress;
        const bool wraps = segmented && loadAddress + count > 0x10000;
        if (!wraps && address + count <= memory.flash.bytes.size()) {
            // The record lies in the image, as nearly every record does: all at once.
            memory.flash.Store(static_cast<std::uint32_t>(address), bytes + 4, count);
            if (!record.SumIsRight()) return fail("Bad checksum");
            continue;
        }
        for (unsigned i = 0; i < count; ++i) {
            address = base + (wraps ? (loadAddress + i) & 0xFFFF : loadAddress + i);
            if (!memory.Store(address, bytes[4 + i])) {
                char what[256];
                if (memory.otherMemories) {
                    std::snprintf(what, sizeof what, "Address 0x%llX lies beyond the memories (%s)",
                                  static_cast<unsigned long long>(address),
                                  memory.Limits().c_str());
                } else {
                    std::snprintf(what, sizeof what, "Address position found is to big 0x%llX>0x%X",
                                  static_cast<unsigned long long>(address), highestImageAddress);
                }
                return fail(what);
            }
        }
        if (!record.SumIsRight()) return fail("Bad checksum");
    }
    return {};
}
