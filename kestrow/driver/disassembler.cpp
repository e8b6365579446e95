#include "disassembler.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::uint32_t labelPrefixLength = 8;  // "avr%04X:"

}  // namespace

Disassembler::SpecialForms::SpecialForms()
    : ret(static_cast<std::uint8_t>(FormPosition("ret"))),
      reti(static_cast<std::uint8_t>(FormPosition("reti"))),
      call(static_cast<std::uint8_t>(FormPosition("call avr%04X"))),
      rcall(static_cast<std::uint8_t>(FormPosition("rcall avr%04X"))),
      unknown(static_cast<std::uint8_t>(FormPosition("unknown"))) {}

Disassembler::Disassembler(bool isMega_, std::FILE* listing_)
    : Disassembler(isMega_ ? Atmega161() : At90s8515(), listing_) {}

Disassembler::Disassembler(const Part& part_, std::FILE* listing_)
    : imageLength(0),
      wordPointer(nullptr),
      wordAddress(0),
      wordCount(0),
      part(part_),
      messages(listing_),
      listing(listing_) {
    std::memset(image, 0, sizeof image);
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
        const bool input = standardInputAsDash && fileName == "-";
        if (explain)
            Report((input ? std::string("standard input") : fileName) + " holds no flash data");
        return false;
    }
    if (!CollectEeprom()) return false;
    if (roundTrip) TrimErasedEeprom();
    // Far more bytes than the part holds: most likely an image for another part.
    if (explain && imageLength > flashBytes() && eeprom.size() > part.eepromBytes) {
        Report("warning: the image holds " + std::to_string(imageLength) +
               " bytes, more than the " + std::to_string(flashBytes()) + " bytes of flash of the " +
               part.name + "; check that -p names the part it is for");
    }
    if (roundTrip) {
        // What the file leaves out is erased flash, and so is what follows
        // the image: the last word of an odd image and the second word of a
        // two-word instruction cut by the end must read as avra writes them.
        std::fill(image + imageLength, image + sizeof image, std::uint8_t{0xFF});
        if (!EepromFits()) return false;
    } else if (explain && eeprom.size() > part.eepromBytes) {
        Report("warning: " + std::to_string(eeprom.size()) + " bytes of EEPROM data, the " +
               part.name + " has " + std::to_string(part.eepromBytes));
    }
    DecodePass();
    PrefixLabels();
    RelabelSubroutines();
    if (roundTrip) RoundTrip();
    // avra refuses .eseg for a part without EEPROM, even with nothing in it.
    const bool noEeprom = roundTrip && part.eepromBytes == 0;
    if ((wordCount > maxWordAddress() || !eepromRecordBytes.empty()) && !noEeprom) AppendDataTail();
    PrintListing();
    return true;
}

void Disassembler::DecodePass() {
    const std::uint32_t count = std::min(wordCount, maxWordAddress() + 1);
    lines.reserve(count + 9);  // and the nine lines of a data block
    text.Reserve(count * 40);
    wordAddress = 0;
    do {
        Line line;
        line.address = wordAddress;
        // The first decoder in priority order that takes the word; the
        // catch-all at the end takes every word.
        line.form = static_cast<std::uint8_t>(FirstAcceptingDecoder(ReadWord(wordPointer)));
        Instruction& decoder = *decoders[line.form];
        const WordPointer first = wordPointer;
        decoder.Decode(wordAddress, wordPointer);
        ++wordAddress;
        line.words = wordPointer == first ? 1 : 2;
        const char* decoded = decoder.Result(line.target);
        // Room for the label prefix that is put in front after the pass.
        line.start = static_cast<std::uint32_t>(text.size());
        line.length = labelPrefixLength + decoder.TextLength();
        char* at = text.Extend(line.length);
        std::memset(at, '\t', labelPrefixLength);
        std::memcpy(at + labelPrefixLength, decoded, decoder.TextLength());
        line.returns = line.form == forms.ret || line.form == forms.reti;
        if (line.target >= 0 && static_cast<std::uint32_t>(line.target) <= maxWordAddress())
            labelFlags.set(static_cast<std::size_t>(line.target));
        lines.push_back(line);
        NextWord(wordPointer);
    } while (static_cast<std::uint32_t>(wordAddress) < wordCount &&
             static_cast<std::uint32_t>(wordAddress) <= maxWordAddress());
}
