// Bytes beyond the device's flash are listed as EEPROM data.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "disassembler.h"
#include "format_text.h"

// Gathers the EEPROM contents from two sources: the image bytes past the end of the flash, and the
// bytes of separate EEPROM records, which are laid over them. Returns false, after reporting it,
// when both give the same byte.
bool Disassembler::CollectEeprom() {
    const std::uint32_t offset = flashBytes();
    // The min gives an empty range, not a reversed one, for an image shorter than the flash.
    eeprom.assign(image.begin() + std::min(offset, imageLength), image.begin() + imageLength);
    for (std::size_t e = 0; e < eepromRecordBytes.size(); ++e) {
        if (!eepromGiven.test(e)) continue;
        // Only a byte the file really gave conflicts; one that merely fills a gap in the image is
        // overwritten below.
        if (e < eeprom.size() && imageGiven.test(offset + e)) {
            char message[120];
            std::snprintf(message, sizeof message,
                          "EEPROM byte 0x%04zX is given twice, at 0x%04zX and at 0x81%04zX", e,
                          offset + e, e);
            Report(message);
            return false;
        }
        // Addresses skipped between records read as 0xFF, the erased state.
        if (e >= eeprom.size()) eeprom.resize(e + 1, 0xFF);
        eeprom[e] = eepromRecordBytes[e];
    }
    return true;
}

void Disassembler::AppendDataTail() {
    std::string block;
    AppendDataBytes(block, eeprom.data(), eeprom.size(), settings.syntax->bytes);
    // Needs a name of its own: the pieces below are views and would dangle on a temporary.
    const std::string section = std::string(settings.syntax->dataSection) + "\n";
    for (const std::string_view piece :
         {std::string_view(ruleLine), std::string_view("\n"), std::string_view(section),
          std::string_view("\t\t.org 0x0000\n"), std::string_view(ruleLine), std::string_view("\n"),
          std::string_view(block), std::string_view(ruleLine), std::string_view("\n")})
        AppendLine(piece);
}

// Rows of 16 bytes as .db lines, the last row without its line feed; then a
// line feed, which is all an empty run gives.
void Disassembler::AppendDataBytes(std::string& text, const std::uint8_t* bytes, std::size_t count,
                                   std::string_view directive) {
    // A template whose two digits are overwritten for each byte; appending 4 characters instead of
    // 5 drops the comma.
    char byte[] = "0x00,";
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 16 == 0) {
            // The line feed goes before each later row. 18 bytes give a row of 16 and, after the
            // feed at i = 16, a row of 2.
            text += i == 0 ? "\t" : "\n\t";
            text += directive;
            text += "  ";
        }
        WriteHex(byte + 2, bytes[i], 2);
        // No comma after the last byte of a row or of the run.
        const bool lastOfRow = i % 16 == 15 || i == count - 1;
        text.append(byte, lastOfRow ? 4 : 5);
    }
    text += "\n";
}

namespace {

// The name of fuse byte n as device programmers call it.
std::string FuseName(const Part& part, unsigned n) {
    // Bytes 0, 1 and 2 become lfuse, hfuse and efuse; from 3 on the number is used, as in "fuse3".
    if (!part.Xmega() && !part.ReducedCore() && n < 3) return std::string(1, "lhe"[n]) + "fuse";
    if (part.ReducedCore() && n == 0) return "fuse";
    return "fuse" + std::to_string(n);
}

// The bytes given below `count`, each by its name.
void AppendNamedBytes(std::string& block, const SmallMemory& memory, std::size_t count,
                      const std::function<std::string(unsigned)>& name) {
    char value[] = "\t0x00\n";
    for (unsigned n = 0; n < std::min(memory.bytes.size(), count); ++n) {
        // Bytes the file did not give are left out, not shown as 0x00.
        if (!(memory.given >> n & 1)) continue;
        WriteHexOfWidth<2>(value + 3, memory.bytes[n]);
        block += ";\t" + name(n) + value;
    }
}

}  // namespace

void Disassembler::WarnOfExtraFuses() {
    // Shifting a 32-bit value by 32 or more is undefined, hence the test.
    const std::uint32_t beyond = part.fuseBytes < 32 ? fuses.given >> part.fuseBytes : 0;
    if (beyond == 0) return;
    // With 3 fuse bytes and bits 0, 1, 3 and 5 given, `beyond` is binary 101: first is 3 + 0 and
    // last is 3 + 31 - 29 = 5. Byte 4 lies in the reported range though it was not given.
    const auto first = static_cast<unsigned>(part.fuseBytes + std::countr_zero(beyond));
    const auto last = static_cast<unsigned>(part.fuseBytes + 31 - std::countl_zero(beyond));
    char message[200];
    std::snprintf(message, sizeof message,
                  "warning: fuse bytes at 0x%X to 0x%X are given, the %s has %u; they are left "
                  "out",
                  static_cast<unsigned>(fuseFileAddress) + first,
                  static_cast<unsigned>(fuseFileAddress) + last, part.name,
                  unsigned{part.fuseBytes});
    Report(message);
}

void Disassembler::AppendOtherMemories() {
    // Keeps the bits of fuses the part has: for 3 fuse bytes the mask is 7. A file that gives only
    // fuses beyond them, and no lock bits or signature, adds no block.
    const std::uint32_t namedFuses =
        part.fuseBytes < 32 ? fuses.given & ((1u << part.fuseBytes) - 1) : fuses.given;
    if (namedFuses == 0 && lockBits.given == 0 && signature.given == 0) return;
    std::string block = std::string(ruleLine) +
                        "\n; Fuses, lock bits and signature as the file gives them; they are\n"
                        "; no part of the listing that assembles.\n";
    AppendNamedBytes(block, fuses, part.fuseBytes, [&](unsigned n) { return FuseName(part, n); });
    AppendNamedBytes(block, lockBits, smallMemorySize, [](unsigned n) {
        return n == 0 ? std::string("lock") : "lock" + std::to_string(n);
    });
    // avr-libc writes the signature's bytes last first: 0x0F 0x95 0x1E for 1E 95 0F.
    const auto count = static_cast<unsigned>(signature.bytes.size());
    // The name counts down from the size of the array, not from the bytes given: with a size of 3,
    // byte 0 is signature2 and byte 2 is signature0.
    AppendNamedBytes(block, signature, smallMemorySize,
                     [&](unsigned n) { return "signature" + std::to_string(count - 1 - n); });
    AppendLine(block + ruleLine + "\n");
}
