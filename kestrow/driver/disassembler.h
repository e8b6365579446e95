// The kestrow engine: one Disassembler lists one input file, running the
// stages in order: the input read into one image, decoded into lines, the
// lines analysed, the listing written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "device.h"
#include "image.h"
#include "instruction.h"
#include "settings.h"

class Disassembler {
public:
    // The listing and the loader's messages go to `listing` (standard output
    // in the program; a memory stream in the tests). The device letter of the
    // historic command line chooses the AT90S8515 or the ATmega161.
    explicit Disassembler(bool isMega, std::FILE* listing = stdout);
    explicit Disassembler(const Part& part, std::FILE* listing = stdout,
                          const Settings& settings = Settings());
    Disassembler(const Disassembler&) = delete;
    Disassembler& operator=(const Disassembler&) = delete;

    // Loads the file and prints its listing; false after any failure (its
    // one message, if any, already printed).
    bool Run(const std::string& name);
    // The same for an input already opened.
    bool Run(Input& input);

private:
    // Whether the image can be listed as the settings ask, with the warnings the
    // option forms give; false after the message that says why not.
    bool Admits(Image& image);
    // Writes one message as a line of its own.
    void Report(const std::string& message);

    std::uint32_t flashBytes() const { return 2 * part_.flashWords; }
    // The bytes the image holds: 64 KiB, or the whole flash of a larger part.
    // Past the flash of a smaller part the image holds EEPROM data.
    std::uint32_t imageBytes() const { return std::max<std::uint32_t>(65536, flashBytes()); }

    const Part& part_;
    const Settings settings_;
    std::FILE* listing_;
    std::FILE* messages_;
    DecodeContext context_;  // the part's names and destination widths, as the syntax writes them
};
