// Motorola S-records, read in the manner of the Intel HEX reader: the digits
// of a line a block at a time through a lookup table, then checked as bytes.
#include "srecord.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "record_reader.h"

namespace {

// The address bytes of each record type; 0 for S4, which the format reserves.
constexpr std::uint8_t addressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

// The digits after the type: the byte count, the address, the data and the checksum.
struct SRecord : RecordDigits<2 + 2 * 255> {
    unsigned type = 0;
};

struct SRecordRules {
    static constexpr const char* syntaxError = "Syntax error in S-record file: ";
    using Record = SRecord;
    static constexpr std::array<std::uint8_t, 256> kinds = digitValues;  // no blanks

    // Each line is one record from its first byte: 'S', then the type.
    LineKind ReadMark(ByteReader& in, Record& record) {
        int c = in.Next();
        if (c < 0) return in.Failed() ? LineKind::unreadable : LineKind::none;
        if (IsLineEnd(in, c)) return LineKind::empty;
        if (c != 'S') return LineKind::unmarked;
        record.digitCount = 0;
        c = in.Next();
        if (c < 0) return in.Failed() ? LineKind::unreadable : LineKind::bareRecord;
        if (IsLineEnd(in, c)) return LineKind::bareRecord;  // no type: no byte count
        if (c < '0' || c > '9' || addressBytes[c - '0'] == 0) return LineKind::unknownType;
        record.type = static_cast<unsigned>(c - '0');
        return LineKind::record;
    }

    const char* Take(Record& record, MemoryImage& memory) {
        if (record.digitCount < 2) return "No byte count";
        const unsigned count = record.Pair(0);
        if (record.digitCount < 2 + 2 * count) return "Record shorter than its byte count";
        if (record.digitCount > 2 + 2 * count) return "Record longer than its byte count";
        const unsigned addressLength = addressBytes[record.type];
        if (count < addressLength + 1) return "Byte count too small for the record type";
        // Only the header and the data records carry bytes after the address.
        if (record.type > 3 && count > addressLength + 1)
            return "Byte count too large for the record type";
        // The checksum is the ones' complement of the sum of the other bytes.
        if (record.sum % 256 != 0xFF) return "Bad checksum";

        const std::uint8_t* const bytes = record.bytes;
        std::uint64_t address = 0;
        for (unsigned i = 1; i <= addressLength; ++i) address = address << 8 | bytes[i];
        if (record.type >= 1 && record.type <= 3) {
            ++dataRecords;
            const unsigned data = count - 1 - addressLength;
            if (const auto beyond = memory.Store(address, bytes + 1 + addressLength, data)) {
                std::snprintf(what, sizeof what, "Address 0x%llX lies beyond the memories (%s)",
                              static_cast<unsigned long long>(*beyond), memory.Limits().c_str());
                return what;
            }
        } else if ((record.type == 5 || record.type == 6) && address != dataRecords) {
            std::snprintf(what, sizeof what,
                          "Record count %llu does not match the %llu data record%s before it",
                          static_cast<unsigned long long>(address),
                          static_cast<unsigned long long>(dataRecords),
                          dataRecords == 1 ? "" : "s");
            return what;
        }
        return nullptr;
    }

    std::uint64_t dataRecords = 0;  // S1, S2 and S3 so far, for S5 and S6 to count
    char what[256];
};

}  // namespace

ReadResult ReadSRecords(ByteReader& in, MemoryImage& memory, long long lineNumber) {
    return ReadRecords<SRecordRules>(in, memory, lineNumber);
}
