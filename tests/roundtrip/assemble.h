// Listings assembled again with avra, and the bytes compared with the image
// they were listed from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/hex_file.h"

namespace test_support {

struct Image {
    ByteMap flash;
    ByteMap eeprom;  // from EEPROM address 0, as avra writes its EEPROM file
};

// The flash of the historic device letters: 16 KiB for M, 8 KiB for the rest.
inline std::uint32_t FlashBytes(char device) {
    return device == 'M' ? 0x4000 : 0x2000;
}

// The bytes of a HEX file as kestrow takes them for a part with `flashBytes`
// of flash: flash below, EEPROM above it and at 0x810000 (avr-gcc's place);
// the fuses, lock bits and signature from 0x820000 on are left out.
// The file is read by the tests' own reader; a fault in it fails the test.
Image ReadImage(const std::string& hexFile, std::uint32_t flashBytes);

// Empty when both hold the same bytes, a byte that one leaves out counting as
// erased (0xFF); otherwise the first difference.
std::string Difference(const ByteMap& want, const ByteMap& got);

struct Assembly {
    int status = -1;
    std::string messages;  // avra's output and errors
    Image image;           // what it wrote, when it succeeded
};

// Assembles the listing with avra, in a scratch directory of its own so that
// nothing next to the listing is touched.
Assembly Assemble(const std::string& avra, const std::string& listing);

// Assembles a GNU listing with avr-gcc -nostdlib for the MCU (avr-gcc's name)
// and copies its .text and .eeprom sections out with avr-objcopy.
Assembly AssembleGnu(const std::string& mcu, const std::string& listing);

// As ExpectRoundTrip, with --syntax=gnu added and avr-gcc assembling.
void ExpectGnuRoundTrip(const std::string& mcu, const std::string& hexFile,
                        const std::vector<std::string>& options, std::uint32_t flashBytes);

// Lists the HEX file with kestrow and `options` (the file goes where "HEX"
// stands among them), assembles the listing and expects the image back.
void ExpectRoundTrip(const std::string& avra, const std::string& hexFile,
                     const std::vector<std::string>& options, std::uint32_t flashBytes);

}  // namespace test_support
