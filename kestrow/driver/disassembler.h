// The kestrow engine: one Disassembler lists one input file.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "address_set.h"
#include "device.h"
#include "instruction.h"
#include "line.h"
#include "memory_image.h"
#include "registry.h"
#include "settings.h"
#include "text_buffer.h"

// Text of the first usage line and of the listing's first header line, and the
// version it names, the one version --version and the manual pages give.
inline constexpr char programTitle[] = "Kestrow v2.04Beta ";
inline constexpr char programVersion[] = "2.04Beta";
static_assert(std::string_view(programTitle).substr(9, sizeof programVersion - 1) ==
              std::string_view(programVersion));
// The separator line: ';' and 73 dashes.
inline constexpr char ruleLine[] =
    ";-------------------------------------------------------------------------";
static_assert(sizeof ruleLine == 75);

// Where a destination stands in an instruction line: after the label prefix,
// the mnemonic and its tab ("avr0012:\trjmp\tavr0010\t\t; ...").
std::size_t OperandStart(std::string_view line);

// The forms only some cores have that the part has, by their positions.
std::bitset<256> OptionalFormsOf(const Part& part);

class Disassembler {
public:
    // The listing and the loader's messages go to `listing` (standard output
    // in the program; a memory stream in the tests). The device letter of the
    // historic command line chooses the AT90S8515 or the ATmega161.
    explicit Disassembler(bool isMega, std::FILE* listing = stdout);
    explicit Disassembler(const Part& part, std::FILE* listing = stdout,
                          const Settings& settings = Settings());
    virtual ~Disassembler();
    Disassembler(const Disassembler&) = delete;
    Disassembler& operator=(const Disassembler&) = delete;

    // Loads the file and prints its listing; false after any failure (its
    // one message, if any, already printed).
    bool Run(const std::string& name);

    // Reads the file in the format the settings name into the image; false
    // after its one message.
    bool LoadImage();
    // The same for Intel HEX, whatever the settings name.
    bool LoadHexFile();
    // Takes what a reader read from a file that had no fault.
    void Accept(MemoryImage&& memory);
    void RelabelSubroutines();
    // The data block's rows for the bytes given.
    static void AppendDataBytes(std::string& text, const std::uint8_t* bytes, std::size_t count,
                                std::string_view directive = ".db");

    std::uint32_t maxWordAddress() const { return part.flashWords - 1; }
    std::uint32_t flashBytes() const { return 2 * part.flashWords; }
    // The bytes the image holds: 64 KiB, or the whole flash of a larger part.
    // Past the flash of a smaller part the image holds EEPROM data.
    std::uint32_t imageBytes() const { return std::max<std::uint32_t>(65536, flashBytes()); }

    const Part& part;
    const Settings settings;
    // The image, with room past its end for the second word of a two-word
    // instruction in its last word.
    std::vector<std::uint8_t> image;
    std::uint32_t imageLength;
    WordPointer wordPointer;
    std::int32_t wordAddress;
    std::uint32_t wordCount;
    std::string fileName;
    DecoderList decoders;
    std::vector<Line> lines;
    TextBuffer text;        // the text of every line
    AddressSet labelFlags;  // destinations, by word address

    // Filled by LoadImage: the EEPROM-record bytes from EEPROM address 0 up
    // to one past the highest one given (0xFF where none was), and which
    // EEPROM-record bytes and which image bytes the file gave; the fuses,
    // lock bits and signature the file gave.
    std::vector<std::uint8_t> eepromRecordBytes;
    AddressSet imageGiven, eepromGiven;
    SmallMemory fuses, lockBits, signature;

private:
    // Opens the input and has the reader of `format` fill the image.
    bool Load(InputFormat format);
    // The input as its messages name it: the file, or standard input.
    std::string InputName() const;
    bool FromStandardInput() const;
    // The EEPROM bytes of the data block: the image bytes beyond the flash and
    // the EEPROM records; false (with a message) when a byte is given twice.
    bool CollectEeprom();
    // Decodes the image into lines; a line begins at each word address that
    // `starts` holds.
    void DecodePass(const std::vector<bool>& starts);
    // The readable listing of compiled firmware: the flow pass, data as data,
    // erased flash skipped, vectors and extended I/O by name (readable.cpp).
    void ReadableListing();
    // One line of data for `count` words from `address`, its text as the syntax writes it.
    Line DataRowLine(std::int32_t address, std::uint32_t count);
    // A line of the readable listing's own, its text as given.
    Line StoredDataLine(std::string_view row, std::int32_t address, std::uint32_t words,
                        std::int32_t target);
    std::int32_t TableWord(const Line& line) const;
    // One line that names a code address, for a table of them.
    Line CodeAddressLine(std::int32_t address, std::int32_t target);
    // Says in their comments which vector the lines of the vector table are.
    void AppendVectorNames();
    // The comment and .org of a run of erased or absent words.
    Line SkipLine(std::int32_t address, std::uint32_t count, bool erased, bool absent);
    // Writes the labelPrefixLength characters "avrXXXX:" ("subXXXX:" once the
    // address is known to be called; five digits on a part that needs them) at
    // `at` for a labelled address; false for another.
    bool WriteLabel(char* at, std::int32_t address) const;
    // Puts the line of a destination-taking form into the text with the room
    // for a label prefix in front, its destination as wide as the labels, and
    // an extended I/O register by its name.
    void StoreDecodedLine(Line& line, const char* decoded, std::uint32_t length);
    void StoreWithLabelRoom(Line& line, const char* decoded, std::uint32_t length, bool fourDigits,
                            std::uint32_t prefix);
    // "\t\t; AAAA WWWW": the comment of a line of one word, the address four
    // digits or more.
    static std::string WordComment(std::int32_t address, std::uint16_t word);
    // The register the part names at a data address above its I/O space, or null.
    const DataDefinition* DataName(std::uint32_t address) const;
    // The form of the word at the pointer: an optional form the part has, or
    // the registry's first.
    std::uint8_t FormOf(std::uint16_t word) const;
    // Refuses a round trip that avra cannot make; true when it can.
    bool RoundTripPossible();
    // Warns of fuse bytes the part does not have, which the listing leaves out.
    void WarnOfExtraFuses();
    // Lists the fuses, lock bits and signature the file gave, as comments.
    void AppendOtherMemories();
    void PrefixLabels();
    // Rewrites the lines that would assemble to other words than they show.
    void RoundTrip();
    // Drops the erased bytes at the end of the EEPROM data.
    void TrimErasedEeprom();
    // Whether the EEPROM data fits the part's EEPROM; a message when not.
    bool EepromFits();
    // The word at `address` as a .dw line, with the label prefix of the line
    // it replaces, or of its own address when it replaces none.
    Line DataWordLine(std::int32_t address, std::string_view replaced);
    void AppendDataTail();
    // Writes the header, the lines with their separators, and the footer.
    void PrintListing();
    // Appends a line whose text is given, without a line feed of its own.
    void AppendLine(std::string_view lineText);
    std::string_view TextOf(const Line& line) const {
        return {text.data() + line.start, line.length};
    }
    // Writes one loader message as a line of its own to `messages`.
    void Report(const std::string& message);

    std::FILE* listing;
    std::FILE* messages;
    DecodeContext decodeContext;
    std::vector<std::uint8_t> eeprom;
    AddressSet called;                              // the destinations of call and rcall
    std::set<const DataDefinition*> usedDataNames;  // the header defines them
    bool hasOptionalForms = false;
    std::bitset<256> optionalForms;   // the positions of the optional forms the part has
    std::uint32_t vectorBase = 0;     // where the readable listing finds the vector table
    int labelDigits;                  // 4, or 5 on a part above 65536 words
    std::uint32_t labelPrefixLength;  // "avr" and the digits and ':'

    // Positions in the registry of the forms the listing treats apart.
    struct SpecialForms {
        SpecialForms();
        std::uint8_t ret, reti, call, rcall, unknown;
    } forms;
};
