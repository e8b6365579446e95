#include "disassembler.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

Disassembler::SpecialForms::SpecialForms()
    : ret(static_cast<std::uint8_t>(FormPosition("ret"))),
      reti(static_cast<std::uint8_t>(FormPosition("reti"))),
      call(static_cast<std::uint8_t>(FormPosition("call avr%04X"))),
      rcall(static_cast<std::uint8_t>(FormPosition("rcall avr%04X"))),
      unknown(static_cast<std::uint8_t>(FormPosition("unknown"))) {}

Disassembler::Disassembler(bool isMega_, std::FILE* listing_)
    : Disassembler(isMega_ ? Atmega161() : At90s8515(), listing_) {}

namespace {

// The bits a word address of the part needs: relative destinations wrap to them.
std::uint32_t AddressMask(std::uint32_t words) {
    std::uint32_t mask = 1;
    while (mask < words) mask <<= 1;
    return mask - 1;
}

}  // namespace

Disassembler::Disassembler(const Part& part_, std::FILE* listing_, const Settings& settings_)
    : part(part_),
      settings(settings_),
      image(imageBytes() + 2, 0),
      imageLength(0),
      wordPointer(nullptr),
      wordAddress(0),
      wordCount(0),
      labelFlags(part_.flashWords),
      imageGiven(imageBytes()),
      eepromGiven(eepromFileSize),
      listing(listing_),
      messages(settings_.messages ? settings_.messages : listing_),
      // A call may name a word beyond the flash that its destination bits reach.
      called(std::max<std::size_t>(part_.flashWords, std::size_t{1} << part_.farTargetBits)),
      labelDigits(part_.flashWords > 0x10000 ? 5 : 4),
      labelPrefixLength(static_cast<std::uint32_t>(labelDigits) + 4) {
    for (const IoDefinition& io : part.io) {
        if (io.name) decodeContext.ioNames[io.address] = io.name;
    }
    decodeContext.farTargetMask = (1u << part.farTargetBits) - 1;
    decodeContext.ioNumberPrefix = settings.syntax->ioNumberPrefix;
    decodeContext.pairsByLowRegister = settings.syntax->pairsByLowRegister;
    decoders = CreateAllDecoders(AddressMask(part.flashWords), decodeContext);
    optionalForms = OptionalFormsOf(part);
    hasOptionalForms = optionalForms.any();
}

void Disassembler::Accept(MemoryImage&& memory) {
    imageLength = memory.flash.length;
    std::copy_n(memory.flash.bytes.begin(), memory.flash.length, image.begin());
    imageGiven = std::move(memory.flash.given);
    eepromRecordBytes.assign(memory.eeprom.bytes.begin(),
                             memory.eeprom.bytes.begin() + memory.eeprom.length);
    eepromGiven = std::move(memory.eeprom.given);
    fuses = std::move(memory.fuses);
    lockBits = std::move(memory.lockBits);
    signature = std::move(memory.signature);
}

Disassembler::~Disassembler() {
    // Decoders go in creation order; a vector promises no order of its own.
    for (auto& decoder : decoders) decoder.reset();
}

bool Disassembler::Run(const std::string& name) {
    fileName = name;
    if (!LoadImage()) return false;
    wordPointer = image.data();
    wordCount = (imageLength + 1) / 2;
    if (wordCount == 0) {
        if (settings.explain) Report(InputName() + " holds no flash data");
        return false;
    }
    if (!CollectEeprom()) return false;
    if (settings.roundTrip && !RoundTripPossible()) return false;
    if (settings.roundTrip) TrimErasedEeprom();
    // Far more bytes than the part holds: most likely an image for another part.
    if (settings.explain && imageLength > flashBytes() && eeprom.size() > part.eepromBytes) {
        Report("warning: the image holds " + std::to_string(imageLength) +
               " bytes, more than the " + std::to_string(flashBytes()) + " bytes of flash of the " +
               part.name + "; check that -p names the part it is for");
    }
    if (settings.roundTrip) {
        // What the file leaves out is erased flash, and so is what follows
        // the image: the last word of an odd image and the second word of a
        // two-word instruction cut by the end must read as avra writes them.
        std::fill(image.begin() + imageLength, image.end(), std::uint8_t{0xFF});
        if (!EepromFits()) return false;
    } else if (settings.explain && part.eepromBytes == 0 && !eeprom.empty()) {
        // An .eseg block that no assembler takes for the part: refused, as with -r.
        if (!EepromFits()) return false;
    } else if (settings.explain && eeprom.size() > part.eepromBytes) {
        Report("warning: " + std::to_string(eeprom.size()) + " bytes of EEPROM data, the " +
               part.name + " has " + std::to_string(part.eepromBytes));
    }
    WarnOfExtraFuses();
    DecodePass({});
    if (settings.readable) ReadableListing();
    PrefixLabels();
    RelabelSubroutines();
    if (settings.roundTrip) RoundTrip();
    // avra refuses .eseg for a part without EEPROM, even with nothing in it.
    const bool noEeprom = settings.roundTrip && part.eepromBytes == 0;
    if ((wordCount > maxWordAddress() || !eepromRecordBytes.empty()) && !noEeprom) AppendDataTail();
    AppendOtherMemories();
    PrintListing();
    return true;
}

std::uint8_t Disassembler::FormOf(std::uint16_t word) const {
    // Most parts have none of the optional forms: the registry alone decides.
    return static_cast<std::uint8_t>(hasOptionalForms ? FirstAcceptingForm(word, optionalForms)
                                                      : FirstAcceptingDecoder(word));
}

std::bitset<256> OptionalFormsOf(const Part& part) {
    // Those that avr-as takes for the part and avra too where avra knows the
    // part: avr-as judges by the architecture alone and takes spm Z+ for every
    // avr5 part.
    std::bitset<256> lacking = FormPositions(part.gnuLacking), has;
    if (part.avraKnows) lacking |= FormPositions(part.lacking);
    for (std::size_t f = Forms().size() - OptionalFormCount(); f < Forms().size(); ++f)
        has[f] = !lacking[f];
    return has;
}

// The text behind room for the label prefix that is put in front after the
// pass: "avr%04X:", or a digit more.
inline void Disassembler::StoreWithLabelRoom(Line& line, const char* decoded, std::uint32_t length,
                                             bool fourDigits, std::uint32_t prefix) {
    line.start = static_cast<std::uint32_t>(text.size());
    line.length = prefix + length;
    char* at = text.Extend(line.length);
    if (fourDigits) {
        std::memset(at, '\t', 8);
    } else {
        std::memset(at, '\t', 9);
    }
    std::memcpy(at + prefix, decoded, length);
}

void Disassembler::DecodePass(const std::vector<bool>& starts) {
    const std::uint32_t count = std::min(wordCount, maxWordAddress() + 1);
    lines.reserve(count + 9);  // and the nine lines of a data block
    text.Reserve(count * 40);
    wordAddress = 0;
    // What makes a line other than the decoder's text with room for a label:
    // a destination under five-digit labels, extended I/O names.
    const bool namesData = settings.readable && !part.dataNames.empty();
    const bool fourDigits = labelDigits == 4;
    const std::uint32_t prefix = labelPrefixLength;
    do {
        Line line;
        line.address = wordAddress;
        // The first decoder in priority order that takes the word; the
        // catch-all at the end takes every word.
        line.form = FormOf(ReadWord(wordPointer));
        // A line must begin at each of `starts`: a two-word form before one is a word alone.
        if (!starts.empty() && static_cast<std::size_t>(wordAddress) + 1 < starts.size() &&
            starts[wordAddress + 1] && Forms()[line.form].kind >= FormKind::kFar &&
            Forms()[line.form].kind <= FormKind::kDirect)
            line.form = forms.unknown;
        Instruction& decoder = *decoders[line.form];
        const WordPointer first = wordPointer;
        decoder.Decode(wordAddress, wordPointer);
        ++wordAddress;
        line.words = wordPointer == first ? 1 : 2;
        const char* decoded = decoder.Result(line.target);
        if (!namesData && (fourDigits || line.target < 0)) {
            StoreWithLabelRoom(line, decoded, decoder.TextLength(), fourDigits, prefix);
        } else {
            StoreDecodedLine(line, decoded, decoder.TextLength());
        }
        line.returns = line.form == forms.ret || line.form == forms.reti;
        if (line.target >= 0 && static_cast<std::uint32_t>(line.target) <= maxWordAddress())
            labelFlags.set(static_cast<std::size_t>(line.target));
        lines.push_back(line);
        NextWord(wordPointer);
    } while (static_cast<std::uint32_t>(wordAddress) < wordCount &&
             static_cast<std::uint32_t>(wordAddress) <= maxWordAddress());
}

const DataDefinition* Disassembler::DataName(std::uint32_t address) const {
    const auto names = part.dataNames;
    const auto at =
        std::lower_bound(names.begin(), names.end(), address,
                         [](const DataDefinition& d, std::uint32_t a) { return d.address < a; });
    return at != names.end() && at->address == address ? &*at : nullptr;
}

void Disassembler::StoreDecodedLine(Line& line, const char* decoded, std::uint32_t length) {
    // lds and sts of an extended I/O register name it: "0x00C5" becomes "UBRR0H".
    const DataDefinition* name =
        settings.readable && !part.dataNames.empty() && Forms()[line.form].kind == FormKind::kDirect
            ? DataName(ReadWord(image.data() + 2 * line.address + 2))
            : nullptr;
    std::string named;
    if (name) {
        named.assign(decoded, length).replace(named.find("0x"), 6, name->name);
        decoded = named.data();
        length = static_cast<std::uint32_t>(named.size());
        usedDataNames.insert(name);
    }
    // A destination below 0x10000 on a part of five-digit labels gets its leading zero.
    if (labelDigits == 4 || line.target < 0 || line.target >= 0x10000) {
        StoreWithLabelRoom(line, decoded, length, labelDigits == 4, labelPrefixLength);
        return;
    }
    // "\tjmp\tavr...": the digits follow the mnemonic's tab and "avr".
    const std::size_t digits = std::string_view(decoded, length).find('\t', 1) + 4;
    line.start = static_cast<std::uint32_t>(text.size());
    line.length = labelPrefixLength + length + 1;
    char* at = text.Extend(line.length);
    std::memset(at, '\t', labelPrefixLength);
    at += labelPrefixLength;
    std::memcpy(at, decoded, digits);
    at[digits] = '0';
    std::memcpy(at + digits + 1, decoded + digits, length - digits);
}
