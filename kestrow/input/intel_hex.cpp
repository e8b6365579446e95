// The strict Intel HEX reader: the first fault in a file ends the reading
// with one message naming its line.
#include "intel_hex.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "record_reader.h"

namespace {

struct IntelHexRules {
    static constexpr const char* syntaxError = "Syntax error in HEX-File: ";
    // No record can hold more digits than this: 255 data bytes and ten more.
    using Record = RecordDigits<2 * 255 + 10>;
    // After the record mark: digits, with blanks and tabs between them.
    static constexpr std::array<std::uint8_t, 256> kinds = [] {
        std::array<std::uint8_t, 256> k = digitValues;
        k[' '] = k['\t'] = skippedCharacter;
        return k;
    }();

    // Anything may stand before the record mark.
    LineKind ReadMark(ByteReader& in, Record&) {
        for (bool empty = true;; empty = false) {
            const int c = in.Next();
            if (c < 0) {
                if (in.Failed()) return LineKind::unreadable;
                return empty ? LineKind::none : LineKind::unmarked;
            }
            if (IsLineEnd(in, c)) return empty ? LineKind::empty : LineKind::unmarked;
            if (c == ':') return LineKind::record;
        }
    }

    const char* Take(Record& record, MemoryImage& memory) {
        if (record.digitCount == 0) return nullptr;
        if (record.digitCount == 1) return "Length error";
        const unsigned count = record.Pair(0);
        if (record.digitCount != 2 * count + 10) return "Data record length error";
        // The checksum makes the sum of the count, address, type, data and
        // checksum bytes a multiple of 256.
        const bool sumIsRight = record.sum % 256 == 0;
        const std::uint8_t* const bytes = record.bytes;
        const unsigned loadAddress = bytes[1] * 256 + bytes[2];
        const unsigned type = bytes[3];

        if (type != 0) {
            // Of the other records only the extended address ones are acted on,
            // and one of another length would move the data after it elsewhere.
            if (type == 2 || type == 4) {
                if (count != 2) return "Extended address record length error";
                if (!sumIsRight) return "Bad checksum";
                const std::uint64_t value = bytes[4] * 256 + bytes[5];
                base = type == 2 ? value * 16 : value << 16;
                segmented = type == 2;
            }
            return nullptr;
        }

        // A record that runs past its segment's end wraps inside the segment:
        // the bytes from its end on go to the segment's start.
        const std::uint32_t before =
            segmented ? std::min<std::uint32_t>(count, 0x10000 - loadAddress) : count;
        std::optional<std::uint64_t> beyond = memory.Store(base + loadAddress, bytes + 4, before);
        if (!beyond && before < count)
            beyond = memory.Store(base, bytes + 4 + before, count - before);
        if (beyond) {
            if (memory.otherMemories) {
                std::snprintf(what, sizeof what, "Address 0x%llX lies beyond the memories (%s)",
                              static_cast<unsigned long long>(*beyond), memory.Limits().c_str());
            } else {
                std::snprintf(what, sizeof what, "Address position found is to big 0x%llX>0x%X",
                              static_cast<unsigned long long>(*beyond),
                              static_cast<unsigned>(memory.flash.size - 1));
            }
            return what;
        }
        return sumIsRight ? nullptr : "Bad checksum";
    }

    std::uint64_t base = 0;  // from the last extended address record
    // After an extended segment address record the offsets wrap inside the
    // segment's 64 KiB; after a linear one they run on.
    bool segmented = false;
    char what[256];
};

}  // namespace

ReadResult ReadIntelHex(ByteReader& in, MemoryImage& memory, long long lineNumber) {
    return ReadRecords<IntelHexRules>(in, memory, lineNumber);
}
