// Intel HEX for the tests: one writer for the images they list and one reader for the
// files other programs write, independent of the readers under test.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test_support {

// One record with its checksum and a line feed; `address` is the record's 16-bit field.
std::string HexRecord(std::uint16_t address, std::uint8_t type,
                      const std::vector<std::uint8_t>& data);

// Data records for the bytes from address `start`, 16 a record, and an end record.
std::string HexFile(const std::vector<std::uint8_t>& bytes, unsigned start = 0);

// Little-endian bytes of instruction words.
std::vector<std::uint8_t> Bytes(const std::vector<std::uint16_t>& words);

// Bytes by their full address.
using ByteMap = std::map<std::uint32_t, std::uint8_t>;

struct HexRead {
    ByteMap bytes;      // with extended segment and linear address records applied
    std::string error;  // empty when every record is sound and an end record ends the text
};

// Reads records up to the end record: length and checksum checked, CR LF line ends and
// empty lines accepted, records of other types than 00, 01, 02 and 04 passed over.
HexRead ReadHex(const std::string& text);

}  // namespace test_support
