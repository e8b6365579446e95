// Motorola S-records, read in the manner of the Intel HEX reader: the digits
// of a line a block at a time through a lookup table, then checked as bytes.
#include "srecord.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <tuple>

#include "record_digits.h"

namespace {

constexpr char syntaxError[] = "Syntax error in S-record file: ";
// The byte count and the 255 bytes it may count.
constexpr std::size_t longestRecord = 2 + 2 * 255;

// The address bytes of each record type; 0 for S4, which the format reserves.
constexpr std::uint8_t addressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// The digits after the type: the byte count, the address, the data and the checksum.
struct Record : RecordDigits<longestRecord> {
    unsigned type = 0;
    // The checksum is the ones' complement of the sum of the other bytes.
    bool SumIsRight() const { return sum % 256 == 0xFF; }
};

enum class LineKind { none, empty, unmarked, unknownType, notAllowed, record, unreadable };

// A line feed, or a carriage return directly before one, ends a line.
bool IsLineEnd(ByteReader& in, int c) {
    return c == '\n' || (c == '\r' && in.Skip('\n'));
}

// Reads one physical line as far as it can be a record: 'S', the type, then
// digits up to the line's end.
LineKind ReadLine(ByteReader& in, Record& record) {
    int c = in.Next();
    if (c < 0) return in.Failed() ? LineKind::unreadable : LineKind::none;
    if (IsLineEnd(in, c)) return LineKind::empty;
    if (c != 'S') return LineKind::unmarked;
    record.digitCount = 0;
    c = in.Next();
    if (c < 0) return in.Failed() ? LineKind::unreadable : LineKind::record;
    if (IsLineEnd(in, c)) return LineKind::record;
    if (c < '0' || c > '9' || addressBytes[c - '0'] == 0) return LineKind::unknownType;
    record.type = static_cast<unsigned>(c - '0');

    // The digits, a block at a time: the loop that most of a file goes through.
    std::uint64_t digitCount = 0;
    for (auto [p, end] = in.Rest(); p != end; std::tie(p, end) = in.Rest()) {
        const unsigned char* const start = p;
        for (; p != end; ++p) {
            const std::uint8_t value = digitValues[*p];
            if (value == notADigit) break;
            if (digitCount < longestRecord) record.digits[digitCount] = value;
            ++digitCount;
        }
        in.Take(static_cast<std::size_t>(p - start));
        if (p != end) break;  // stopped at another character
    }
    record.digitCount = digitCount;
    c = in.Next();
    if (c < 0) return in.Failed() ? LineKind::unreadable : LineKind::record;
    return IsLineEnd(in, c) ? LineKind::record : LineKind::notAllowed;
}

}  // namespace

ReadResult ReadSRecords(ByteReader& in, MemoryImage& memory, long long lineNumber) {
    Record record;                  // every physical line counts, empty ones too
    std::uint64_t dataRecords = 0;  // S1, S2 and S3 so far, for S5 and S6 to count
    char message[320];

    const auto fail = [&](const char* what) {
        std::snprintf(message, sizeof message, "%s%s. Line #%lld", syntaxError, what, lineNumber);
        return ReadResult{ReadResult::Kind::kFault, message};
    };

    for (LineKind line; (line = ReadLine(in, record)) != LineKind::none;) {
        if (line == LineKind::unreadable) return ReadResult{ReadResult::Kind::kUnreadable, ""};
        ++lineNumber;
        if (line == LineKind::empty) continue;
        if (line == LineKind::unmarked) return fail("No record mark found");
        if (line == LineKind::unknownType) return fail("Unknown record type");
        if (line == LineKind::notAllowed) return fail("Characters found which are not allowed");
        if (record.digitCount < 2) return fail("No byte count");

        const unsigned count = record.Pair(0);
        if (record.digitCount < 2 + 2 * count) return fail("Record shorter than its byte count");
        if (record.digitCount > 2 + 2 * count) return fail("Record longer than its byte count");
        const unsigned addressLength = addressBytes[record.type];
        if (count < addressLength + 1) return fail("Byte count too small for the record type");
        // Only the header and the data records carry bytes after the address.
        if (record.type > 3 && count > addressLength + 1)
            return fail("Byte count too large for the record type");
        record.Decode();
        if (!record.SumIsRight()) return fail("Bad checksum");

        const std::uint8_t* const bytes = record.bytes;
        std::uint64_t address = 0;
        for (unsigned i = 1; i <= addressLength; ++i) address = address << 8 | bytes[i];
        if (record.type >= 1 && record.type <= 3) {
            ++dataRecords;
            const unsigned data = count - 1 - addressLength;
            if (address + data <= memory.flash.bytes.size()) {
                // The record lies in the image, as nearly every record does: all at once.
                memory.flash.Store(static_cast<std::uint32_t>(address), bytes + 1 + addressLength,
                                   data);
                continue;
            }
            for (unsigned i = 1 + addressLength; i < count; ++i, ++address) {
                if (!memory.Store(address, bytes[i])) {
                    char what[256];
                    std::snprintf(what, sizeof what, "Address 0x%llX lies beyond the memories (%s)",
                                  static_cast<unsigned long long>(address),
                                  memory.Limits().c_str());
                    return fail(what);
                }
            }
        } else if ((record.type == 5 || record.type == 6) && address != dataRecords) {
            char what[96];
            std::snprintf(what, sizeof what,
                          "Record count %llu does not match the %llu data record%s before it",
                          static_cast<unsigned long long>(address),
                          static_cast<unsigned long long>(dataRecords),
                          dataRecords == 1 ? "" : "s");
            return fail(what);
        }
    }
    return {};
}
