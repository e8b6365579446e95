// Listings of images that avr-gcc builds for several parts, each checked
// against what avr-objcopy says the image holds.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "listing_support.h"
#include "objdump_agreement.h"
#include "support.h"
#include "support/avr_gcc.h"

using namespace test_support;

namespace {

const std::string kestrow = KESTROW_BINARY;

}  // namespace

// avr-gcc's images for several parts: every word of the flash shows in the
// comments, and the EEPROM section, which avr-objcopy puts at 0x810000 in a
// whole-ELF HEX file, becomes the data block.
TEST(AvrGccListing, ImagesBuiltWithAvrGcc) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    const struct {
        const char* mcu;
        const char* part;
    } builds[] = {{"attiny13", "t13"},
                  {"attiny85", "ATtiny85"},
                  {"atmega8", "m8"},
                  {"atmega328p", "m328p"},
                  {"atmega644", "ATmega644"}};
    for (const auto& b : builds) {
        SCOPED_TRACE(b.mcu);
        TempDir dir;
        const BuiltImage image =
            BuildImage(dir, std::string(KESTROW_TEST_IMAGES) + "/table_blink.c", b.mcu);
        ASSERT_EQ(image.error, "");
        const RunResult run = RunProgram({kestrow, "--plain", "-p", b.part, image.combined});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const HexRead flash = ReadHex(ReadFile(image.flash));
        const std::map<unsigned, std::uint16_t> shown = CommentWords(run.out);
        for (const auto& [address, byte] : flash.bytes) {
            const auto word = shown.find(address / 2);
            ASSERT_NE(word, shown.end()) << "no line shows byte " << address;
            EXPECT_EQ(address % 2 ? word->second >> 8 : word->second & 0xFF, byte) << address;
        }
        std::vector<std::uint8_t> eeprom;
        for (const auto& [address, byte] : ReadHex(ReadFile(image.eeprom)).bytes) {
            eeprom.resize(address + 1, 0xFF);
            eeprom[address] = byte;
        }
        ASSERT_FALSE(eeprom.empty());
        EXPECT_EQ(DataBytes(run.out), eeprom);
    }
}

// A bootloader at word 0x3C00 of an ATmega328P: erased flash up to it, then
// its code, and no data block.
TEST(AvrGccListing, ABootloaderAtItsRealAddress) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    TempDir dir;
    const BuiltImage image = BuildImage(dir, std::string(KESTROW_TEST_IMAGES) + "/table_blink.c",
                                        "atmega328p", {"-Wl,--section-start=.text=0x7800"});
    ASSERT_EQ(image.error, "");
    const RunResult run = RunProgram({kestrow, "--plain", "-p", "m328p", image.flash});
    ASSERT_EQ(run.status, 0) << run.err;
    const HexRead flash = ReadHex(ReadFile(image.flash));
    ASSERT_EQ(flash.bytes.begin()->first, 0x7800u);
    // The vector table starts with a jmp into the bootloader itself.
    const unsigned destination = flash.bytes.at(0x7802) | flash.bytes.at(0x7803) << 8;
    char line[64];
    std::snprintf(line, sizeof line, "\tjmp\tavr%04X\t\t; 3C00 940C %04X\n", destination,
                  destination);
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
    EXPECT_NE(run.out.find("\t\tunknown\t\t\t; 3BFF FFFF\n"), std::string::npos);
    EXPECT_EQ(run.out.find(".eseg"), std::string::npos);
    // With the historic ATmega161 the same file ends in a block of data.
    EXPECT_NE(RunProgram({kestrow, image.flash, "M"}).out.find(".eseg"), std::string::npos);
}

// One build for a part of each family, listed whole and compared with
// avr-objdump word by word: the same instruction at every address, with the
// same length and destination.
TEST(AvrGccListing, EveryFamilyAgreesWithAvrObjdump) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    const struct {
        const char* mcu;
        const char* part;
        std::vector<std::string> flags;
    } builds[] = {
        {"atmega32u4", "m32u4", {}},
        // Tables of 150000 bytes put the code above byte 0x20000.
        {"atmega2560", "m2560", {"-DLARGE_TABLES"}},
        {"attiny1634", "t1634", {}},
        {"attiny10", "t10", {}},
        {"atxmega128a4u", "ATxmega128A4U", {}},
        {"atmega1284p", "m1284p", {}},
    };
    for (const auto& b : builds) {
        SCOPED_TRACE(b.mcu);
        TempDir dir;
        const BuiltImage image =
            BuildImage(dir, std::string(KESTROW_TEST_IMAGES) + "/family_mix.c", b.mcu, b.flags);
        ASSERT_EQ(image.error, "");
        const RunResult run = RunProgram({kestrow, "--plain", "-p", b.part, image.flash});
        ASSERT_EQ(run.status, 0) << run.err;
        ExpectAgreesWithObjdump(run.out, image.elf);
    }
}

// A whole ELF file with fuses, lock bits and signature: they follow the listing
// as comments, each byte by its name, and the round trip leaves them out.
TEST(AvrGccListing, FusesLockBitsAndSignatureAreNamed) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    TempDir dir;
    const BuiltImage image =
        BuildImage(dir, std::string(KESTROW_TEST_IMAGES) + "/fuses.c", "atmega328p");
    ASSERT_EQ(image.error, "");
    for (const char* roundTrip : {"--plain", "-r"}) {
        const RunResult run = RunProgram({kestrow, roundTrip, "-p", "m328p", image.combined});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(";\tlfuse\t0xE2\n;\thfuse\t0xD9\n;\tefuse\t0xFD\n;\tlock\t0xFC\n"
                               ";\tsignature2\t0x0F\n;\tsignature1\t0x95\n;\tsignature0\t0x1E\n" +
                               rule + "\n\t\t.exit\n"),
                  std::string::npos)
            << run.out;
    }
    // The historic form knows nothing of them.
    EXPECT_EQ(
        RunProgram({kestrow, image.combined, "M"})
            .out.rfind(
                "Syntax error in HEX-File: Address position found is to big 0x820000>0xFFFF.", 0),
        0u);
}
