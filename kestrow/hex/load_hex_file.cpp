// The strict Intel HEX reader: the first fault in a file ends the load with
// one message naming its line, and nothing of that file reaches the image.
#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "disassembler.h"

namespace {

constexpr char syntaxError[] = "Syntax error in HEX-File: ";
// No record can hold more digits than this: 255 data bytes and ten more.
constexpr std::size_t longestRecord = 2 * 255 + 10;
// Where a combined file of avr-gcc's tools keeps the other memories.
constexpr std::uint64_t eepromStart = 0x810000;
constexpr std::uint32_t eepromSize = 0x10000;
constexpr std::uint64_t fuseStart = 0x820000, lockStart = 0x830000, signatureStart = 0x840000;
// The fuses, lock bits and signature of any part fit in this many bytes.
constexpr std::uint32_t smallMemorySize = 32;
// Which image bytes were given is kept below this address: the image bytes past the
// flash of a part smaller than 64 KiB are EEPROM data.
constexpr std::uint32_t watchedSize = 0x10000;

// After a record mark: a digit's value, or one of these.
enum : std::uint8_t { blank = 16, other };

constexpr std::array<std::uint8_t, 256> characterKinds = [] {
    std::array<std::uint8_t, 256> kinds{};
    kinds.fill(other);
    for (std::uint8_t d = 0; d < 10; ++d) kinds['0' + d] = d;
    for (std::uint8_t d = 0; d < 6; ++d) kinds['A' + d] = kinds['a' + d] = 10 + d;
    kinds[' '] = kinds['\t'] = blank;
    return kinds;
}();

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Hands out the bytes of a stream, read in large blocks: one at a time, or
// the rest of the block for a loop of the caller's own.
class ByteReader {
public:
    explicit ByteReader(std::FILE* in) : in_(in) {}

    // The next byte, or -1 at the end of the input or after a read error.
    int Next() { return Available() ? buffer_[next_++] : -1; }
    // Takes the next byte only if it is `c`.
    bool Skip(unsigned char c) {
        if (!Available() || buffer_[next_] != c) return false;
        ++next_;
        return true;
    }
    bool Failed() const { return std::ferror(in_) != 0; }

    // The bytes not yet taken, empty only at the end of the input; Take(n)
    // takes the first n of them.
    std::pair<const unsigned char*, const unsigned char*> Rest() {
        Available();
        return {buffer_ + next_, buffer_ + end_};
    }
    void Take(std::size_t n) { next_ += n; }

private:
    bool Available() { return next_ < end_ || Refill(); }
    bool Refill() {
        if (ended_) return false;
        next_ = 0;
        end_ = std::fread(buffer_, 1, sizeof buffer_, in_);
        // fread stops short only at the end of the input or on an error.
        ended_ = end_ < sizeof buffer_;
        return end_ > 0;
    }

    std::FILE* in_;
    unsigned char buffer_[1 << 14];
    std::size_t next_ = 0, end_ = 0;
    bool ended_ = false;
};

// The digits after a record mark, as far as the longest record reaches, and
// how many there were in all.
struct Record {
    std::uint64_t digitCount = 0;
    std::uint8_t digits[longestRecord];
    // After Decode: the bytes of the digit pairs, and their sum.
    std::uint8_t bytes[longestRecord / 2];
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

// The bytes a file gives one memory, kept apart until the whole file is read.
// Which bytes were given is kept from `watched` on: the caller asks only of
// the bytes that are EEPROM data.
struct Memory {
    Memory(std::uint32_t size, std::uint32_t watched_) : bytes(size, 0xFF), watched(watched_) {}

    std::vector<std::uint8_t> bytes;  // erased where no record gives a byte
    std::uint32_t watched;
    std::bitset<watchedSize> given;
    std::uint32_t length = 0;  // one past the highest byte given

    void Store(std::uint32_t at, std::uint8_t byte) {
        bytes[at] = byte;
        if (at >= watched && at < watchedSize) given[at] = true;
        length = std::max(length, at + 1);
    }
};

// Stores a byte of a small memory that starts at `start`; false when the
// address lies beyond what it can hold.
bool StoreSmall(SmallMemory& memory, std::uint64_t start, std::uint64_t address,
                std::uint8_t byte) {
    if (address < start || address >= start + smallMemorySize) return false;
    const auto at = static_cast<std::uint32_t>(address - start);
    if (memory.bytes.size() <= at) memory.bytes.resize(at + 1, 0xFF);
    memory.bytes[at] = byte;
    memory.given |= 1u << at;
    return true;
}

}  // namespace

bool Disassembler::LoadHexFile() {
    const bool fromStandardInput = settings.standardInputAsDash && fileName == "-";
    std::FILE* const file = fromStandardInput ? stdin : std::fopen(fileName.c_str(), "rb");
    const std::unique_ptr<std::FILE, FileCloser> owned(fromStandardInput ? nullptr : file);
    const std::string cannotOpen =
        "Can't open " + (fromStandardInput ? std::string("standard input") : fileName);
    if (!file) {
        Report(cannotOpen);
        return false;
    }

    ByteReader in(file);
    Record record;
    const std::uint32_t memorySize = imageBytes();
    // Room for EEPROM bytes only when they are kept.
    Memory flash(memorySize, flashBytes()), records(settings.otherMemories ? eepromSize : 0, 0);
    SmallMemory newFuses, newLockBits, newSignature;
    std::uint64_t base = 0;    // from the last extended address record
    long long lineNumber = 0;  // every physical line counts, blank ones too
    char message[160];

    const auto fail = [&](const char* what) {
        std::snprintf(message, sizeof message, "%s%s. Line #%lld", syntaxError, what, lineNumber);
        Report(message);
        return false;
    };

    for (LineKind line; (line = ReadLine(in, record)) != LineKind::none;) {
        // A file that opens but cannot be read (a directory, a failing disk)
        // is as unusable as one that does not open.
        if (line == LineKind::unreadable) {
            Report(cannotOpen);
            return false;
        }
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
            // Of the other records only the extended address ones are acted on.
            if ((type == 2 || type == 4) && count == 2) {
                if (!record.SumIsRight()) return fail("Bad checksum");
                const std::uint64_t value = bytes[4] * 256 + bytes[5];
                base = type == 2 ? value * 16 : value << 16;
            }
            continue;
        }

        std::uint64_t address = base + loadAddress;
        for (unsigned i = 0; i < count; ++i, ++address) {
            const std::uint8_t byte = bytes[4 + i];
            if (address < memorySize) {
                flash.Store(static_cast<std::uint32_t>(address), byte);
            } else if (settings.otherMemories && address >= eepromStart &&
                       address < eepromStart + eepromSize) {
                records.Store(static_cast<std::uint32_t>(address - eepromStart), byte);
            } else if (!settings.otherMemories ||
                       !(StoreSmall(newFuses, fuseStart, address, byte) ||
                         StoreSmall(newLockBits, lockStart, address, byte) ||
                         StoreSmall(newSignature, signatureStart, address, byte))) {
                char what[64];
                std::snprintf(what, sizeof what, "Address position found is to big 0x%llX>0x%X",
                              static_cast<unsigned long long>(address), memorySize - 1);
                return fail(what);
            }
        }
        if (!record.SumIsRight()) return fail("Bad checksum");
    }

    imageLength = flash.length;
    std::copy_n(flash.bytes.begin(), flash.length, image.begin());
    fuses = std::move(newFuses);
    lockBits = std::move(newLockBits);
    signature = std::move(newSignature);
    imageGiven = flash.given;
    eepromRecordBytes.assign(records.bytes.begin(), records.bytes.begin() + records.length);
    eepromGiven = records.given;
    return true;
}
