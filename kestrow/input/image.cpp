// Opening the input and handing it to the reader of its format; what the
// reader filled becomes the image only when the whole input was read.
#include "image.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "binary.h"
#include "byte_reader.h"
#include "intel_hex.h"
#include "srecord.h"

void Image::FillPastTheEnd(std::uint8_t byte) {
    // No reader reads further than the second word after the last byte.
    const std::size_t end = std::min<std::size_t>(flash.bytes.size(), flash.length + 4);
    std::fill(flash.bytes.begin() + flash.length, flash.bytes.begin() + end, byte);
}

namespace {

// The EEPROM data of a small part's image (its bytes past the flash) and the
// EEPROM records over them; a message when both give one byte.
std::optional<std::string> GatherEeprom(const MemoryImage& memory, std::uint32_t flashBytes,
                                        std::vector<std::uint8_t>& eeprom) {
    const std::uint32_t length = memory.flash.length;
    eeprom.assign(memory.flash.bytes.begin() + std::min(flashBytes, length),
                  memory.flash.bytes.begin() + length);
    for (std::size_t e = 0; e < memory.eeprom.length; ++e) {
        if (!memory.eeprom.given.test(e)) continue;
        if (e < eeprom.size() && memory.flash.given.test(flashBytes + e)) {
            char message[120];
            std::snprintf(message, sizeof message,
                          "EEPROM byte 0x%04zX is given twice, at 0x%04zX and at 0x81%04zX", e,
                          flashBytes + e, e);
            return message;
        }
        if (e >= eeprom.size()) eeprom.resize(e + 1, 0xFF);
        eeprom[e] = memory.eeprom.bytes[e];
    }
    return std::nullopt;
}

}  // namespace

Loaded LoadImage(const Source& source, InputFormat format, const ImageShape& shape) {
    std::FILE* const file = source.standardInput ? stdin : std::fopen(source.name.c_str(), "rb");
    const std::unique_ptr<std::FILE, FileCloser> owned(source.standardInput ? nullptr : file);
    // A file that opens but cannot be read (a directory, a failing disk) is as
    // unusable as one that does not open.
    const Loaded cannotOpen{std::nullopt, "Can't open " + source.Shown()};
    if (!file) return cannotOpen;

    ByteReader in(file);
    MemoryImage memory(shape.imageBytes, shape.otherMemories);
    long long blankLines = 0;
    if (format == InputFormat::kAuto) {
        const RecognisedInput recognised = RecogniseFormat(in);
        format = recognised.format;
        blankLines = recognised.blankLines;
    }
    if (format == InputFormat::kBinary) {
        const BinaryRead read = ReadBinary(in, memory, shape.flashBytes);
        if (!read.readable) return cannotOpen;
        if (read.size > shape.flashBytes) {
            return {std::nullopt, source.Shown() + " holds " + std::to_string(read.size) +
                                      " bytes, more than the " + std::to_string(shape.flashBytes) +
                                      " bytes of flash of the " + shape.partName};
        }
    } else {
        const ReadResult read = format == InputFormat::kSRecord
                                    ? ReadSRecords(in, memory, blankLines)
                                    : ReadIntelHex(in, memory, blankLines);
        if (read.kind == ReadResult::Kind::kUnreadable) return cannotOpen;
        if (read.kind == ReadResult::Kind::kFault) return {std::nullopt, read.fault};
    }
    std::vector<std::uint8_t> eeprom;
    if (auto twice = GatherEeprom(memory, shape.flashBytes, eeprom)) return {std::nullopt, *twice};
    return {Image{std::move(memory.flash), std::move(eeprom), std::move(memory.fuses),
                  std::move(memory.lockBits), std::move(memory.signature)},
            ""};
}
