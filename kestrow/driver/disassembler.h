// The kestrow engine: one Disassembler lists one Intel HEX file.
#pragma once

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "instruction.h"
#include "part.h"
#include "registry.h"

// Text of the first usage line and of the listing's first header line.
inline constexpr char programTitle[] = "Kestrow v2.04Beta ";
// The separator line: ';' and 73 dashes.
inline constexpr char ruleLine[] =
    ";-------------------------------------------------------------------------";
static_assert(sizeof ruleLine == 75);
// The buffer size the program gives its listing stream.
inline constexpr std::size_t listingBufferSize = 1 << 16;

class Disassembler {
public:
    // The listing and the loader's messages go to `listing` (standard output
    // in the program; a memory stream in the tests). The device letter of the
    // historic command line chooses the AT90S8515 or the ATmega161.
    explicit Disassembler(bool isMega, std::FILE* listing = stdout);
    explicit Disassembler(const Part& part, std::FILE* listing = stdout);
    virtual ~Disassembler();
    Disassembler(const Disassembler&) = delete;
    Disassembler& operator=(const Disassembler&) = delete;

    // Loads the file and prints its listing; false after any failure (its
    // one message, if any, already printed).
    bool Run(const std::string& name);

    bool LoadHexFile();
    void RelabelSubroutines();
    void AppendDataBytes(std::string& text, std::uint32_t offset, std::uint32_t count) const;

    std::uint32_t maxWordAddress() const { return part.flashWords - 1; }
    std::uint32_t flashBytes() const { return 2 * part.flashWords; }

    std::uint8_t image[65536];
    std::uint32_t imageLength;
    WordPointer wordPointer;
    std::int32_t wordAddress;
    std::uint32_t wordCount;
    std::string fileName;
    DecoderList decoders;
    std::vector<std::string> lines;
    std::vector<std::int32_t> lineAddresses;
    std::uint8_t labelFlags[65536];
    bool isMega;
    const Part& part;

    // Settings of the option forms of the command line; the historic form
    // leaves them as they are here.
    std::FILE* messages;               // where the loader's messages go
    std::string messagePrefix;         // put in front of each message
    bool standardInputAsDash = false;  // the file name "-" reads standard input
    // Says what the historic form passes over in silence: an image without
    // flash data, EEPROM data beyond the part's EEPROM.
    bool explain = false;
    // Data records at 0x810000 to 0x81FFFF hold EEPROM bytes (the layout of
    // avr-gcc's tools); LoadHexFile keeps them apart from the flash image.
    bool eepromRecords = false;
    // Filled by LoadHexFile: the EEPROM-record bytes from EEPROM address 0 up
    // to one past the highest one given (0xFF where none was), and which
    // image and EEPROM bytes the file gave.
    std::vector<std::uint8_t> eepromRecordBytes;
    std::bitset<65536> imageGiven, eepromGiven;

private:
    // The EEPROM bytes of the data block: the image bytes beyond the flash and
    // the EEPROM records; false (with a message) when a byte is given twice.
    bool CollectEeprom();
    void PrintHeader();
    void DecodePass();
    void PrefixLabels();
    void AppendDataTail();
    void PrintLines();
    // Writes one line of text and a line feed, and flushes.
    void WriteLine(const char* line);
    // Writes one loader message as a line of its own to `messages`.
    void Report(const std::string& message);

    std::FILE* listing;
    DecodeContext decodeContext;
    std::vector<std::uint8_t> eeprom;
};
