// Opening the input and handing it to the reader of its format; what the
// reader filled becomes the image only when the whole input was read.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "binary.h"
#include "byte_reader.h"
#include "disassembler.h"
#include "intel_hex.h"
#include "memory_image.h"
#include "srecord.h"

bool Disassembler::LoadImage() {
    return Load(settings.inputFormat);
}

bool Disassembler::LoadHexFile() {
    return Load(InputFormat::kIntelHex);
}

bool Disassembler::FromStandardInput() const {
    return settings.standardInputAsDash && fileName == "-";
}

std::string Disassembler::InputName() const {
    return FromStandardInput() ? "standard input" : fileName;
}

bool Disassembler::Load(InputFormat format) {
    const bool fromStandardInput = FromStandardInput();
    std::FILE* const file = fromStandardInput ? stdin : std::fopen(fileName.c_str(), "rb");
    const std::unique_ptr<std::FILE, FileCloser> owned(fromStandardInput ? nullptr : file);
    // A file that opens but cannot be read (a directory, a failing disk) is
    // as unusable as one that does not open.
    const auto cannotOpen = [&] {
        Report("Can't open " + InputName());
        return false;
    };
    if (!file) return cannotOpen();

    ByteReader in(file);
    MemoryImage memory(imageBytes(), settings.otherMemories);
    long long blankLines = 0;
    if (format == InputFormat::kAuto) {
        const RecognisedInput recognised = RecogniseFormat(in);
        format = recognised.format;
        blankLines = recognised.blankLines;
    }
    if (format == InputFormat::kBinary) {
        const BinaryRead read = ReadBinary(in, memory, flashBytes());
        if (!read.readable) return cannotOpen();
        if (read.size > flashBytes()) {
            Report(InputName() + " holds " + std::to_string(read.size) + " bytes, more than the " +
                   std::to_string(flashBytes()) + " bytes of flash of the " + part.name);
            return false;
        }
    } else {
        const ReadResult read = format == InputFormat::kSRecord
                                    ? ReadSRecords(in, memory, blankLines)
                                    : ReadIntelHex(in, memory, blankLines);
        if (read.kind == ReadResult::Kind::kUnreadable) return cannotOpen();
        if (read.kind == ReadResult::Kind::kFault) {
            Report(read.fault);
            return false;
        }
    }
    Accept(std::move(memory));
    return true;
}
