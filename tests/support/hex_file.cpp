/*
 * Writes and reads Intel HEX as text in memory. HexFile cuts an image into records made by
 * HexRecord, and Bytes prepares instruction words for it. ReadHex goes the other way: RecordBytes
 * checks and decodes a line, and ReadHex places its data in a map by full address. Both directions
 * rest on the same rule, that all bytes of a record, checksum included, sum to 0 modulo 256.
 */
#include "hex_file.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace test_support {

std::string HexRecord(std::uint16_t address, std::uint8_t type,
                      const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> fields = {static_cast<std::uint8_t>(data.size()),
                                        static_cast<std::uint8_t>(address >> 8),
                                        static_cast<std::uint8_t>(address & 0xFF), type};
    fields.insert(fields.end(), data.begin(), data.end());
    std::string text = ":";
    unsigned sum = 0;
    char digits[3];
    for (const std::uint8_t byte : fields) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
        sum += byte;
    }
    // The end record has the sum 1, so its checksum is 0x100 - 1 = FF. The outer modulo turns
    // 0x100 into 00 when the sum is already a multiple of 256; three digits would not fit the
    // buffer.
    std::snprintf(digits, sizeof digits, "%02X", (0x100 - sum % 0x100) % 0x100);
    return text + digits + "\n";
}

std::string HexFile(const std::vector<std::uint8_t>& bytes, unsigned start) {
    std::string text;
    // Twenty bytes from 0x100 become a record of 16 at 0x100 and one of 4 at 0x110; no bytes give
    // just the end record. No extended address records are written, so the image has to end within
    // the first 64 KB.
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        const auto end =
            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + 16, bytes.size()));
        text += HexRecord(
            static_cast<std::uint16_t>(start + at), 0x00,
            std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at), end));
    }
    return text + HexRecord(0, 0x01, {});
}

std::vector<std::uint8_t> Bytes(const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return bytes;
}

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The record's bytes (count, address, type, data, checksum), or a reason it is none.
std::string RecordBytes(const std::string& line, std::vector<std::uint8_t>& fields) {
    if (line[0] != ':') return "no colon";
    // A colon and whole pairs of digits make an odd length. This check also keeps line[at + 1]
    // below inside the line.
    if (line.size() % 2 == 0) return "an odd number of digits";
    for (std::size_t at = 1; at < line.size(); at += 2) {
        const int high = DigitValue(line[at]), low = DigitValue(line[at + 1]);
        if (high < 0 || low < 0) return "a character that is no hexadecimal digit";
        fields.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    // Five bytes surround the data: count, two of address, type and checksum. Once this holds,
    // ReadHex can index f[0] to f[3] and the counted data from f[4].
    if (fields.size() < 5 || fields.size() != fields[0] + 5u) return "a wrong length";
    unsigned sum = 0;
    for (const std::uint8_t byte : fields) sum += byte;
    if (sum % 0x100 != 0) return "a bad checksum";
    return "";
}

}  // namespace

// On an error the bytes of the records before it stay in the result, so `error` has to be checked
// first. Empty lines count towards the line number in the message.
HexRead ReadHex(const std::string& text) {
    HexRead read;
    std::uint32_t base = 0;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::uint8_t> f;
        const std::string fault = RecordBytes(line, f);
        if (!fault.empty()) {
            read.error = "line " + std::to_string(number) + " has " + fault + ": " + line;
            return read;
        }
        const std::uint32_t address = static_cast<std::uint32_t>(f[1] << 8 | f[2]);
        switch (f[3]) {
            case 0x00:
                // The base stays in force until another base record replaces it. A later record
                // for the same address overwrites the earlier byte.
                for (std::size_t i = 0; i < f[0]; ++i) read.bytes[base + address + i] = f[4 + i];
                break;
            case 0x01:
                // This is the one return that leaves `error` empty; text after the end record is
                // not looked at.
                return read;
            case 0x02:  // extended segment address: the base in 16-byte units
            case 0x04:  // extended linear address: the upper 16 bits
                // The bytes 00 81 give 0x81 << 16 = 0x810000 in a type 04 record, and 10 00 give
                // 0x1000 << 4 = 0x10000 in a type 02 record.
                if (f[0] == 2)
                    base = static_cast<std::uint32_t>(f[4] << 8 | f[5]) << (f[3] == 0x02 ? 4 : 16);
                break;
            default:
                break;
        }
    }
    read.error = "no end record";
    return read;
}

}  // namespace test_support
