// The strict Intel HEX reader: the first fault in a file ends the load with
// one message naming its line, and nothing of that file reaches the image.
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "disassembler.h"

namespace {

constexpr char syntaxError[] = "Syntax error in HEX-File: ";
// No record can hold more digits than this: 255 data bytes and ten more.
constexpr std::size_t longestRecord = 2 * 255 + 10;

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The value of the digit pair at `at`.
unsigned Pair(const std::string& digits, std::size_t at) {
    return static_cast<unsigned>(HexValue(digits[at]) * 16 + HexValue(digits[at + 1]));
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads physical lines of any length, NUL bytes included, one at a time.
class LineReader {
public:
    explicit LineReader(std::FILE* in) : in_(in) {}
    ~LineReader() { std::free(buffer_); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its line feed; false at the end of the file or
    // on a read error.
    bool Next(std::string_view& line, bool& endedByNewline) {
        const ssize_t n = getline(&buffer_, &capacity_, in_);
        if (n <= 0) return false;
        endedByNewline = buffer_[n - 1] == '\n';
        line = std::string_view(buffer_, static_cast<std::size_t>(n) - (endedByNewline ? 1 : 0));
        return true;
    }

private:
    std::FILE* in_;
    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
};

}  // namespace

bool Disassembler::LoadHexFile() {
    const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(fileName.c_str(), "rb"));
    const std::string cannotOpen = "Can't open " + fileName;
    if (!in) {
        Report(cannotOpen);
        return false;
    }

    std::vector<std::uint8_t> working(sizeof image, 0xFF);  // erased flash
    std::uint32_t length = 0;  // one past the highest byte any data record stored
    std::uint64_t base = 0;    // from the last extended address record
    long long lineNumber = 0;  // every physical line counts, blank ones too
    LineReader reader(in.get());
    std::string_view line;
    std::string record;
    bool endedByNewline = false;
    char message[160];

    const auto fail = [&](const char* what) {
        std::snprintf(message, sizeof message, "%s%s. Line #%lld", syntaxError, what, lineNumber);
        Report(message);
        return false;
    };

    while (reader.Next(line, endedByNewline)) {
        ++lineNumber;
        // A carriage return before the line feed belongs to the line end.
        if (endedByNewline && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;

        const std::size_t start = line.find_first_not_of(" \t");
        const std::size_t colon = start == line.npos ? start : line.find(':', start);
        if (colon == line.npos) return fail("No record mark found");

        record.clear();
        std::size_t digitCount = 0;
        for (std::size_t i = colon + 1; i < line.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(line[i]);
            if (c == ' ' || c == '\t') continue;
            if (HexValue(c) < 0) return fail("Characters found which are not allowed");
            // Digits past the longest possible record are only counted: such
            // a line is a length error whatever they are.
            if (++digitCount <= longestRecord) record.push_back(static_cast<char>(c));
        }
        if (digitCount == 0) continue;
        if (digitCount == 1) return fail("Length error");

        const unsigned count = Pair(record, 0);
        if (record == "00000001FF") continue;
        if (digitCount != 2 * count + 10) return fail("Data record length error");
        const unsigned loadAddress = Pair(record, 2) * 256 + Pair(record, 4);
        const unsigned type = Pair(record, 6);

        if (type != 0) {
            if ((type == 2 || type == 4) && count == 2) {
                const std::uint64_t value = Pair(record, 8) * 256 + Pair(record, 10);
                base = type == 2 ? value * 16 : value << 16;
            }
            continue;
        }

        std::uint64_t address = base + loadAddress;
        unsigned sum = count + (loadAddress >> 8) + (loadAddress & 0xFF);
        for (unsigned i = 0; i < count; ++i) {
            if (address >= sizeof image) {
                char what[64];
                std::snprintf(what, sizeof what, "Address position found is to big 0x%llX>0x%X",
                              static_cast<unsigned long long>(address), 0xFFFFu);
                return fail(what);
            }
            const unsigned byte = Pair(record, 8 + 2 * i);
            working[address] = static_cast<std::uint8_t>(byte);
            sum += byte;
            ++address;
            length = std::max(length, static_cast<std::uint32_t>(address));
        }
        const unsigned expected = (256 - (sum % 256)) % 256;
        if (Pair(record, 8 + 2 * count) != expected) return fail("Bad checksum");
    }
    // A path that opens but cannot be read (a directory, a failing disk) is
    // as unusable as one that does not open.
    if (std::ferror(in.get())) {
        Report(cannotOpen);
        return false;
    }

    imageLength = length;
    std::copy_n(working.begin(), length, image);
    return true;
}
