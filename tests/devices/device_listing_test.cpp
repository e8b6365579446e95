// Listings for parts other than the two historic ones: what the part changes
// in the lines (flash size, destination width, I/O names, EEPROM block).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "listing_support.h"
#include "support.h"
#include "support/avr_gcc.h"

using namespace test_support;

namespace {

const std::string kestrow = KESTROW_BINARY;

// The words go first and zero bytes fill the rest up to the given size, so Filled(1024, {0x9508})
// is a ret at word 0 and then nop (0x0000) up to word 0x01FF. The size must cover the words, since
// resize would cut off a longer list.
std::vector<std::uint8_t> Filled(unsigned bytes, const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> image = Bytes(words);
    image.resize(bytes, 0x00);
    return image;
}

}  // namespace

// Jump targets are taken modulo the part's flash: 0xCFFE at word 0 is an rjmp by -2, so 0 + 1 - 2
// = -1 becomes 0x3FFF in 16K words. For call and jmp the second word is cut to the part's width:
// 0xFABC & 0x3FFF = 0x3ABC.
TEST(PartListing, ThePartShapesTheLines) {
    const struct {
        const char* why;
        const char* part;
        std::vector<std::uint8_t> image;
        std::vector<std::string> lines;  // each must stand in the listing
    } cases[] = {
        {"rjmp wraps around the 16K words of the ATmega328P",
         "m328p",
         Bytes({0xCFFE}),
         {"\t\trjmp\tavr3FFF\t\t; 0000 CFFE\n"}},
        {"and around the 512 words of the ATtiny13",
         "t13",
         Bytes({0x0000, 0xF7E9}),
         {"\t\tbrne\tavr01FF\t\t; 0001 F7E9\n"}},
        {"call shows 14 bits on the ATmega328P",
         "m328p",
         Bytes({0x940E, 0xFABC}),
         {"\t\tcall\tsub3ABC\t\t; 0000 940E FABC\n"}},
        {"15 bits on the ATmega644",
         "m644",
         Bytes({0x940C, 0xFABC}),
         {"\t\tjmp\tavr7ABC\t\t; 0000 940C FABC\n"}},
        {"12 bits on the ATtiny85",
         "t85",
         Bytes({0x940E, 0x1ABC}),
         {"\t\tcall\tsub0ABC\t\t; 0000 940E 1ABC\n"}},
        {"I/O names of the part, $XX where it has none",
         "m328p",
         Bytes({0xB70F, 0xB701, 0xBB01, 0x9A5F, 0x9B36, 0x99E0}),
         {"\t\tin\tr16, SREG\t\t; 0000 B70F\n", "\t\tin\tr16, $31\t\t; 0001 B701\n",
          "\t\tout\t$11, r16\t\t; 0002 BB01\n", "\t\tsbi\tPORTD, 7\t; 0003 9A5F\n",
          "\t\tsbis\tPINC, 6\t; 0004 9B36\n", "\t\tsbic\tEIFR, 0\t; 0005 99E0\n"}},
        {"a listing without the historic names",
         "t85",
         Bytes({0xBB18}),
         {"\t\tout\tPORTB, r17\t\t; 0000 BB18\n", "\t\t.device ATtiny85\n"}},
        {"bytes past the ATtiny13's 1 KiB of flash are EEPROM data",
         "t13",
         [] {
             // All 1024 bytes of flash have to be filled, or the three bytes appended next would
             // land in flash instead of at EEPROM address 0.
             auto image = Filled(1024, {0x9508});
             image.insert(image.end(), {0x12, 0x34, 0x56});
             return image;
         }(),
         {"\t\tret\t\t\t\t; 0000 9508\n" + rule, "\t\tnop\t\t\t\t; 01FF 0000\n" + rule,
          "\t\t.eseg\n\t\t.org 0x0000\n" + rule + "\t.db  0x12,0x34,0x56\n" + rule + footer}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        const RunResult run = RunProgram(
            {kestrow, "--plain", "-p", c.part, dir.Write("image.hex", HexFile(c.image))});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // A plain substring search: neither the order of the expected lines nor the rest of the
        // listing is checked.
        for (const std::string& line : c.lines)
            EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
    }
}

TEST(PartListing, EepromDataBeyondThePartsEepromIsListedWithAWarning) {
    TempDir dir;
    auto image = Filled(1024, {});
    // 65 bytes past the flash are one more than the ATtiny13's 64 bytes of EEPROM.
    image.resize(1024 + 65, 0xA5);
    const RunResult run =
        RunProgram({kestrow, "-p", "t13", dir.Write("image.hex", HexFile(image))});
    // Too much data brings warnings only; the run still succeeds.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "kestrow: warning: the image holds 1089 bytes, more than the 1024 bytes of flash of "
              "the ATtiny13; check that -p names the part it is for\n"
              "kestrow: warning: 65 bytes of EEPROM data, the ATtiny13 has 64\n");
    // The 65th byte stands alone on the last .db line, which shows that the excess byte is listed
    // and not dropped.
    EXPECT_NE(run.out.find("\t.db  0xA5\n" + rule), std::string::npos);
}

TEST(PartListing, ACommittedAvrGccImageWithItsEepromRecords) {
    const std::string images = KESTROW_TEST_IMAGES;
    const RunResult run =
        RunProgram({kestrow, "--plain", "-p", "t13", images + "/tiny13_morse.hex"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The whole output is compared, so a change to the listing's format needs the stored .asm file
    // changed too.
    EXPECT_EQ(run.out, ReadFile(images + "/tiny13_morse.asm"));
}

// EEPROM data two ways: image bytes past the flash and records at 0x810000.
TEST(PartListing, EepromBytesFromBothPlacesMakeOneBlock) {
    TempDir dir;
    // The ATtiny13's flash is 1 KiB: 0x0400 is EEPROM byte 0.
    const std::string past = HexRecord(0x0400, 0, {0x11, 0x22});
    // A type 4 record sets the upper 16 address bits for the records after it, so code and past
    // must come before it to keep their low addresses.
    const std::string base = HexRecord(0, 4, {0x00, 0x81});
    const std::string tail = ":00000001FF\n";
    const std::string code = HexRecord(0, 0, {0x00, 0x00});
    const RunResult merged =
        RunProgram({kestrow, "-p", "t13",
                    dir.Write("a.hex", code + past + base + HexRecord(2, 0, {0x33}) + tail)});
    EXPECT_EQ(merged.status, 0) << merged.err;
    // 0x0400 and 0x0401 give bytes 0 and 1, and the record at 0x810002 gives byte 2, so the two
    // sources join without a gap.
    EXPECT_EQ(DataBytes(merged.out), (std::vector<std::uint8_t>{0x11, 0x22, 0x33}));
    // Byte 1 given both ways is an error that names it.
    const RunResult twice =
        RunProgram({kestrow, "-p", "t13",
                    dir.Write("b.hex", code + past + base + HexRecord(1, 0, {0x44}) + tail)});
    EXPECT_EQ(twice.status, 255);
    // The error leaves no partial listing on standard output.
    EXPECT_EQ(twice.out, "");
    EXPECT_EQ(twice.err, "kestrow: EEPROM byte 0x0001 is given twice, at 0x0401 and at 0x810001\n");
}
