#include "disassembler.h"

#include <cstring>
#include <string_view>

namespace {
constexpr std::size_t labelPrefixLength = 8;  // "avr%04X:"
}

Disassembler::Disassembler(bool isMega_, std::FILE* listing_)
    : Disassembler(isMega_ ? Atmega161() : At90s8515(), listing_) {}

Disassembler::Disassembler(const Part& part_, std::FILE* listing_)
    : imageLength(0),
      wordPointer(nullptr),
      wordAddress(0),
      wordCount(0),
      isMega(&part_ == &Atmega161()),
      part(part_),
      messages(listing_),
      listing(listing_) {
    std::memset(image, 0, sizeof image);
    std::memset(labelFlags, 0, sizeof labelFlags);
    for (const IoDefinition& io : part.io) {
        if (io.name) decodeContext.ioNames[io.address] = io.name;
    }
    decodeContext.farTargetMask = static_cast<std::uint16_t>((1u << part.farTargetBits) - 1);
    decoders = CreateDecoders(static_cast<std::uint16_t>(maxWordAddress()), decodeContext);
}

Disassembler::~Disassembler() {
    // Decoders go in creation order; a vector promises no order of its own.
    for (auto& decoder : decoders) decoder.reset();
}

bool Disassembler::Run(const std::string& name) {
    fileName = name;
    if (!LoadHexFile()) return false;
    wordPointer = image;
    wordCount = (imageLength + 1) / 2;
    if (wordCount == 0) {
        if (explain) Report(fileName + " holds no flash data");
        return false;
    }
    if (!CollectEeprom()) return false;
    if (explain && eeprom.size() > part.eepromBytes) {
        Report("warning: " + std::to_string(eeprom.size()) + " bytes of EEPROM data, the " +
               part.name + " has " + std::to_string(part.eepromBytes));
    }
    PrintHeader();
    DecodePass();
    PrefixLabels();
    RelabelSubroutines();
    if (wordCount > maxWordAddress() || !eepromRecordBytes.empty()) AppendDataTail();
    PrintLines();
    return true;
}

void Disassembler::DecodePass() {
    lines.reserve(maxWordAddress() + 1);
    lineAddresses.reserve(maxWordAddress() + 1);
    wordAddress = 0;
    do {
        lineAddresses.push_back(wordAddress);
        // The first decoder in priority order that takes the word; the
        // catch-all at the end takes every word.
        const auto& decoder = decoders[FirstAcceptingDecoder(ReadWord(wordPointer))];
        decoder->Decode(wordAddress, wordPointer);
        ++wordAddress;
        std::int32_t target = -1;
        const std::string_view text = decoder->Result(target);
        // Room for the label prefix that is put in front after the pass.
        std::string& line = lines.emplace_back();
        line.reserve(text.size() + labelPrefixLength);
        line.assign(text);
        if (target >= 0 && static_cast<std::uint32_t>(target) <= maxWordAddress())
            labelFlags[target] = 1;
        NextWord(wordPointer);
    } while (static_cast<std::uint32_t>(wordAddress) < wordCount &&
             static_cast<std::uint32_t>(wordAddress) <= maxWordAddress());
}
