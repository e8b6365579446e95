#include "disassembler.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "address_operands.h"
#include "decode_image.h"
#include "entries.h"
#include "flash_symbols.h"
#include "input_device.h"
#include "label_names.h"
#include "labels.h"
#include "readable.h"
#include "references.h"
#include "symbol_file.h"
#include "writer.h"

namespace {

// The bits a word address of the part needs: relative destinations wrap to them.
std::uint32_t AddressMask(std::uint32_t words) {
    std::uint32_t mask = 1;
    while (mask < words) mask <<= 1;
    return mask - 1;
}

// Stretches of this many erased or absent words are one line to the readable
// listing, which leaves them out: its cost follows the bytes a file gives.
constexpr std::uint32_t gapsFrom = 8;

}  // namespace

Disassembler::Disassembler(bool isMega, std::FILE* listing)
    : Disassembler(isMega ? Atmega161() : At90s8515(), listing) {}

Disassembler::Disassembler(const Part& part, std::FILE* listing, const Settings& settings)
    : part_(part),
      settings_(settings),
      listing_(listing),
      messages_(settings.messages ? settings.messages : listing) {
    for (const IoDefinition& io : part.io) {
        if (io.name) context_.ioNames[io.address] = io.name;
    }
    context_.farTargetMask = (1u << part.farTargetBits) - 1;
    context_.branchMask = AddressMask(part.flashWords);
    context_.ioNumberPrefix = settings.syntax->ioNumberPrefix;
    context_.pairsByLowRegister = settings.syntax->pairsByLowRegister;
}

void Disassembler::Report(const std::string& message) {
    std::fputs(settings_.messagePrefix.c_str(), messages_);
    std::fputs(message.c_str(), messages_);
    std::fputc('\n', messages_);
    std::fflush(messages_);
}

bool Disassembler::Admits(Image& image) {
    std::vector<std::uint8_t>& eeprom = image.eeprom;
    const auto eepromFits = [&] {
        if (eeprom.size() <= part_.eepromBytes) return true;
        Report(std::to_string(eeprom.size()) + " bytes of EEPROM data do not fit the " +
               std::to_string(part_.eepromBytes) + " bytes of EEPROM of the " + part_.name);
        return false;
    };
    if (settings_.roundTrip) {
        if (settings_.syntax == &AvraSyntax() && !part_.avraKnows) {
            Report(std::string("--round-trip: avra does not know the ") + part_.name +
                   "; with --syntax=gnu the listing is for avr-gcc, which does");
            return false;
        }
        // Trailing erased bytes are what the assembler leaves unwritten anyway.
        while (!eeprom.empty() && eeprom.back() == 0xFF) eeprom.pop_back();
    }
    // Far more bytes than the part holds: most likely an image for another part.
    if (settings_.explain && image.length() > flashBytes() && eeprom.size() > part_.eepromBytes) {
        Report("warning: the image holds " + std::to_string(image.length()) +
               " bytes, more than the " + std::to_string(flashBytes()) + " bytes of flash of the " +
               part_.name + "; check that -p names the part it is for");
    }
    if (settings_.roundTrip) {
        if (!eepromFits()) return false;
    } else if (settings_.explain && part_.eepromBytes == 0 && !eeprom.empty()) {
        // An .eseg block that no assembler takes for the part: refused, as with -r.
        if (!eepromFits()) return false;
    } else if (settings_.explain && eeprom.size() > part_.eepromBytes) {
        Report("warning: " + std::to_string(eeprom.size()) + " bytes of EEPROM data, the " +
               part_.name + " has " + std::to_string(part_.eepromBytes));
    }
    // Fuse bytes the part does not have are left out of the listing.
    if (const std::uint32_t beyond =
            part_.fuseBytes < 32 ? image.fuses.given >> part_.fuseBytes : 0) {
        const auto first = static_cast<unsigned>(fuseFileAddress) + part_.fuseBytes +
                           static_cast<unsigned>(std::countr_zero(beyond));
        const auto last = static_cast<unsigned>(fuseFileAddress) + part_.fuseBytes + 31 -
                          static_cast<unsigned>(std::countl_zero(beyond));
        char message[200];
        std::snprintf(message, sizeof message,
                      "warning: fuse bytes at 0x%X to 0x%X are given, the %s has %u; they are "
                      "left out",
                      first, last, part_.name, unsigned{part_.fuseBytes});
        Report(message);
    }
    // What the file leaves out is erased flash to the round trip, and so is
    // what follows the image: the last word of an odd image and the second
    // word of a two-word instruction cut by the end must read as the assembler
    // writes them. The listing has always read them as 0x00.
    image.FillPastTheEnd(settings_.roundTrip ? 0xFF : 0x00);
    return true;
}

bool Disassembler::Run(const std::string& name) {
    Input input({name, settings_.standardInputAsDash && name == "-"}, settings_.inputFormat);
    return Run(input);
}

bool Disassembler::Run(Input& input) {
    const Source& source = input.source();
    if (auto contradiction = PartContradicts(part_, input)) {
        Report(*contradiction);
        return false;
    }
    Loaded loaded = input.Load({imageBytes(), flashBytes(), part_.name, settings_.otherMemories});
    if (!loaded.image) {
        Report(loaded.message);
        return false;
    }
    Image& image = *loaded.image;
    if (!settings_.symbolFile.empty()) {
        SymbolFileRead read = ReadSymbolFile({settings_.symbolFile});
        if (!read.symbols) {
            Report(read.fault);
            return false;
        }
        image.symbols = std::move(*read.symbols);
    }
    const std::uint32_t wordCount = (image.length() + 1) / 2;
    if (wordCount == 0) {
        if (settings_.explain) Report(source.Shown() + " holds no flash data");
        return false;
    }
    if (!Admits(image)) return false;

    const std::uint32_t listed = std::min(wordCount, part_.flashWords);
    DecodeRequest decode{.bytes = image.bytes(),
                         .words = listed,
                         .context = &context_,
                         .optional = part_.OptionalForms(),
                         .gapsFrom = settings_.readable ? gapsFrom : 0};
    FirmwareFindings found;
    // The symbols' words begin lines, so that each can name its own.
    const FlashSymbols symbols =
        settings_.readable ? FindFlashSymbols(image.symbols, flashBytes(), listed) : FlashSymbols();
    const AddressSet symbolStarts = symbols.empty() ? AddressSet() : SymbolStarts(symbols, listed);
    if (!symbols.empty()) decode.starts = &symbolStarts;
    if (settings_.readable) {
        found = AnalyseFirmware(DecodeImage(decode), decode,
                                {.listed = listed,
                                 .flashWords = part_.flashWords,
                                 .vectorWords = part_.vectorWords,
                                 .vectors = static_cast<std::uint32_t>(part_.vectors.size()),
                                 .given = &image.flash.given,
                                 .namesData = !part_.dataNames.empty(),
                                 .bootSections = part_.bootSections,
                                 .smallestBootBytes = part_.smallestBootBytes,
                                 .flashInData = part_.flashInData,
                                 .flashInDataBytes = part_.flashInDataBytes,
                                 .flashInDataFrom = part_.flashInDataFrom,
                                 .symbols = symbols.empty() ? nullptr : &symbols});
    } else {
        found.lines = DecodeImage(decode);
    }
    // A call may name a word beyond the flash that its destination bits reach.
    Labels labels =
        FindLabels(found.lines, found.roles, {found.indirectCalls, found.reads},
                   {settings_.readable ? listed : part_.flashWords,
                    std::max<std::size_t>(part_.flashWords, std::size_t{1} << part_.farTargetBits),
                    image.bytes()});
    if (settings_.readable)
        labels.Name(
            LabelNames({&part_, symbols.naming, found.lines, found.roles, found.vectorTables}));
    // Text ends where the code reads a table, and where an operand names one.
    std::vector<std::uint32_t> starts;
    for (const std::uint32_t word : found.reads) starts.push_back(2 * word);
    AddressSet text = settings_.readable
                          ? TextBytes(image.bytes(), found.lines, found.roles, listed, starts)
                          : AddressSet();
    // The operands that name data rows, routines and variables; the rows they
    // name begin at labels of their own.
    AddressOperands named;
    if (settings_.readable) {
        named = ResolveAddressOperands(found, labels, {&part_, image.bytes(), listed, &text});
        for (const std::uint32_t word : named.labels) labels.Label(word);
        const std::size_t read = starts.size();
        for (const AddressOperand& operand : named.operands) {
            if (operand.names == Named::kDataRow)
                starts.push_back(2 * operand.base + operand.offset);
        }
        if (starts.size() > read) {
            std::sort(starts.begin(), starts.end());
            starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
            text = TextBytes(image.bytes(), found.lines, found.roles, listed, starts);
        }
    }
    std::vector<Entry> entries =
        settings_.readable ? ReadableEntries(found.lines, found.roles, labels,
                                             {image.bytes(), listed, &image.flash.given, &text})
                           : PlainEntries(found.lines);
    if (settings_.roundTrip)
        entries = RoundTripEntries(entries, found.lines, labels,
                                   {&part_, settings_.syntax, image.bytes(), listed});
    // What refers to each label, said above it in the readable listing: the
    // calls, jumps, branches and table words. No address loads are passed: the
    // operands that load a label's address name it where they stand.
    const References references =
        settings_.readable ? FindReferences(entries, found.lines, {}, listed) : References();
    // The EEPROM data block, when the image runs past the flash or EEPROM
    // records were given; avra refuses .eseg for a part without EEPROM, even
    // with nothing in it.
    const bool dataBlock = (wordCount > part_.flashWords - 1 || !image.eeprom.empty()) &&
                           !(settings_.roundTrip && part_.eepromBytes == 0);
    WriteListing(listing_, {.part = &part_,
                            .syntax = settings_.syntax,
                            .context = &context_,
                            .readable = settings_.readable,
                            .cycles = settings_.cycles,
                            .image = image.bytes(),
                            .wordCount = wordCount,
                            .lines = found.lines,
                            .entries = entries,
                            .labels = &labels,
                            .references = settings_.readable ? &references : nullptr,
                            .vectorTables = found.vectorTables,
                            .dataAddresses = found.dataAddresses,
                            .text = &text,
                            .operands = named.operands,
                            .variables = named.variables,
                            .eeprom = dataBlock ? &image.eeprom : nullptr,
                            .fuses = &image.fuses,
                            .lockBits = &image.lockBits,
                            .signature = &image.signature});
    return true;
}
