// Opening the input and handing it to the reader of its format; what the
// reader filled becomes the image only when the whole input was read.
#include "image.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <tuple>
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

Input::Input(const Source& source, InputFormat format)
    : source_(source),
      owned_(source.standardInput ? nullptr : std::fopen(source.name.c_str(), "rb")),
      file_(source.standardInput ? stdin : owned_.get()),
      in_(file_),
      format_(format) {
    // A file that opens but cannot be read (a directory, a failing disk) is as
    // unusable as one that does not open.
    if (!file_) {
        fault_ = "Can't open " + source.Shown();
        return;
    }
    if (format_ == InputFormat::kAuto) {
        const RecognisedInput recognised = RecogniseFormat(in_);
        format_ = recognised.format;
        blankLines_ = recognised.blankLines;
    }
    if (format_ != InputFormat::kElf) return;
    std::vector<std::uint8_t> bytes;
    for (auto [p, end] = in_.Rest(); p != end; std::tie(p, end) = in_.Rest()) {
        bytes.insert(bytes.end(), p, end);
        in_.Take(static_cast<std::size_t>(end - p));
    }
    if (in_.Failed()) {
        fault_ = "Can't open " + source.Shown();
        return;
    }
    ElfParse parse = ParseElf(std::move(bytes));
    if (parse.file) {
        elf_ = std::move(parse.file);
    } else {
        fault_ = parse.fault;
    }
}

Loaded Input::Load(const ImageShape& shape) {
    if (!fault_.empty()) return {std::nullopt, fault_};
    const Loaded cannotOpen{std::nullopt, "Can't open " + source_.Shown()};
    MemoryImage memory(shape.imageBytes, shape.otherMemories);
    if (format_ == InputFormat::kElf) {
        if (auto fault = StoreElf(*elf_, memory)) return {std::nullopt, *fault};
    } else if (format_ == InputFormat::kBinary) {
        const BinaryRead read = ReadBinary(in_, memory, shape.flashBytes);
        if (!read.readable) return cannotOpen;
        if (read.size > shape.flashBytes) {
            return {std::nullopt, source_.Shown() + " holds " + std::to_string(read.size) +
                                      " bytes, more than the " + std::to_string(shape.flashBytes) +
                                      " bytes of flash of the " + shape.partName};
        }
    } else {
        const ReadResult read = format_ == InputFormat::kSRecord
                                    ? ReadSRecords(in_, memory, blankLines_)
                                    : ReadIntelHex(in_, memory, blankLines_);
        if (read.kind == ReadResult::Kind::kUnreadable) return cannotOpen;
        if (read.kind == ReadResult::Kind::kFault) return {std::nullopt, read.fault};
    }
    std::vector<std::uint8_t> eeprom;
    if (auto twice = GatherEeprom(memory, shape.flashBytes, eeprom)) return {std::nullopt, *twice};
    Symbols symbols = elf_ ? std::move(elf_->symbols) : Symbols{};
    return {Image{std::move(memory.flash), std::move(eeprom), std::move(memory.fuses),
                  std::move(memory.lockBits), std::move(memory.signature), std::move(symbols)},
            ""};
}

Loaded LoadImage(const Source& source, InputFormat format, const ImageShape& shape) {
    Input input(source, format);
    return input.Load(shape);
}
