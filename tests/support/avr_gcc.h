// Images built with avr-gcc from C programs, and what a listing says about
// the words and bytes it shows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace test_support {

struct BuiltImage {
    std::string elf;       // what avr-gcc linked
    std::string combined;  // flash, and the EEPROM section at 0x810000
    std::string srecord;   // the same as Motorola S-records
    std::string flash;     // flash only
    std::string eeprom;    // the EEPROM section alone, from address 0
    std::string error;     // what the tools said when they failed, else empty
};

// Compiles the C source for the MCU (avr-gcc's -mmcu name) with -Os and any
// further flags, and copies it into HEX files (and one S-record file) in the directory.
BuiltImage BuildImage(const TempDir& dir, const std::string& source, const std::string& mcu,
                      const std::vector<std::string>& flags = {});

// A test program built for one part: its source, avr-gcc's -mmcu, kestrow's -p
// and avr-gcc's further flags.
struct ProgramBuild {
    std::string source;
    const char* mcu;
    const char* part;
    std::vector<std::string> flags;
};
inline BuiltImage BuildImage(const TempDir& dir, const ProgramBuild& build) {
    return BuildImage(dir, build.source, build.mcu, build.flags);
}

// One instruction as a disassembler shows it.
struct ShownInstruction {
    std::string mnemonic;
    std::string operands;  // as written, without the comment
    unsigned words = 1;
    long destination = -1;  // the word address a jump, branch or call goes to
};

// What `avr-objdump -d -z` shows of the ELF file, by word address.
std::map<unsigned, ShownInstruction> ObjdumpInstructions(const std::string& elf);
// What a kestrow listing shows, by word address.
std::map<unsigned, ShownInstruction> ListedInstructions(const std::string& listing);

// The words each instruction line shows in its comment ("; AAAA WWWW [WWWW]"),
// by word address.
std::map<unsigned, std::uint16_t> CommentWords(const std::string& listing);

// The bytes of the listing's .db rows, in order.
std::vector<std::uint8_t> DataBytes(const std::string& listing);

}  // namespace test_support
