// kestrow --round-trip: listings that avra assembles back to the very image,
// for the examples, for code built with avr-gcc, and for images that hold
// every word there is. Each rule of the option has a listing of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "assemble.h"
#include "device.h"
#include "listing_support.h"
#include "support.h"
#include "support/avr_gcc.h"

using namespace test_support;

namespace {

const std::string kestrow = KESTROW_BINARY;

std::string Listed(const std::vector<std::string>& args) {
    std::vector<std::string> all = {kestrow};
    all.insert(all.end(), args.begin(), args.end());
    const RunResult run = RunProgram(all);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return run.out;
}

struct Rule {
    const char* name;
    char device;
    std::vector<std::uint8_t> image;
    std::string body;  // the lines between the header and the footer
};

// clang-format off
const Rule kRules[] = {
    {"ErasedWordsAndFormsThePartLacksAreData", 'F', Bytes({0xFFFF, 0x9C12, 0x0000}),
     "\t\t.dw\t0xFFFF\t\t; 0000 FFFF\n"
     "\t\t.dw\t0x9C12\t\t; 0001 9C12\n"
     "\t\tnop\t\t\t\t; 0002 0000\n"},
    // brne and rjmp from word 0 back past it, to the flash's last word.
    {"DestinationsThatWrapAreData", 'F', Bytes({0xF7F1, 0xCFFD}),
     "\t\t.dw\t0xF7F1\t\t; 0000 F7F1\n"
     "\t\t.dw\t0xCFFD\t\t; 0001 CFFD\n"},
    // The line shows 13 bits of 0x2345; the jmp after it shows all of its own.
    {"AFarDestinationWithBitsTheLineLeavesOutIsData", 'M',
     Bytes({0x940C, 0x2345, 0x940C, 0x0004, 0x0000}),
     "\t\t.dw\t0x940C\t\t; 0000 940C\n"
     "\t\t.dw\t0x2345\t\t; 0001 2345\n"
     "\t\tjmp\tavr0004\t\t; 0002 940C 0004\n"
     "avr0004:\tnop\t\t\t\t; 0004 0000\n"},
    {"ATwoWordInstructionCutByTheEndIsItsFirstWord", 'F', Bytes({0x0000, 0x9100}),
     "\t\tnop\t\t\t\t; 0000 0000\n"
     "\t\t.dw\t0x9100\t\t; 0001 9100\n"},
    // rjmp into the second word of lds, rjmp and call past the last word.
    {"DestinationsNoLineDefinesAreNumbers", 'M',
     Bytes({0x9100, 0x0060, 0xCFFE, 0xC003, 0x940E, 0x0100}),
     "\t\tlds\tr16, 0x0060\t\t; 0000 9100 0060\n"
     "\t\trjmp\t0x0001\t\t; 0002 CFFE\n"
     "\t\trjmp\t0x0007\t\t; 0003 C003\n"
     "\t\tcall\t0x0100\t\t; 0004 940E 0100\n"},
    // call is data on the AT90S8515; its second word now has a line, and the
    // labels, the sub label and the separator stay where they were.
    {"LabelsStayOnData", 'F', Bytes({0x940E, 0x0000, 0xCFFE, 0x9508}),
     rule +
     "sub0000:\t.dw\t0x940E\t\t; 0000 940E\n"
     "avr0001:\t.dw\t0x0000\t\t; 0001 0000\n"
     "\t\trjmp\tavr0001\t\t; 0002 CFFE\n"
     "\t\tret\t\t\t\t; 0003 9508\n"},
    // The byte after an odd image is erased flash, not 0x00.
    {"TheLastWordOfAnOddImageEndsInAnErasedByte", 'F', {0x08},
     "\t\t.dw\t0xFF08\t\t; 0000 FF08\n"},
};
// clang-format on

class RoundTripRule : public testing::TestWithParam<Rule> {};

TEST_P(RoundTripRule, ListsAndAssemblesToTheImage) {
    const Rule& r = GetParam();
    TempDir dir;
    const std::string hex = dir.Write("image.hex", HexFile(r.image));
    const std::string device(1, r.device);
    EXPECT_EQ(Listed({"-r", "--plain", hex, device}), Header(r.device == 'M') + r.body + footer);
    REQUIRE_TOOL(avra, "avra");
    ExpectRoundTrip(avra, hex, {"--round-trip", "--plain", "HEX", device}, FlashBytes(r.device));
    // The readable listing of the same image assembles to it too.
    ExpectRoundTrip(avra, hex, {"--round-trip", "HEX", device}, FlashBytes(r.device));
}

INSTANTIATE_TEST_SUITE_P(Rules, RoundTripRule, testing::ValuesIn(kRules),
                         [](const testing::TestParamInfo<Rule>& param) {
                             return std::string(param.param.name);
                         });

TEST(RoundTrip, APartWithoutEepromGetsNoEepromSegment) {
    TempDir dir;
    // A full flash: the readable listing ends in an empty data block.
    const std::string hex = dir.Write("image.hex", HexFile(std::vector<std::uint8_t>(1024, 0)));
    EXPECT_NE(Listed({"-p", "t10", hex}).find("\t\t.eseg\n"), std::string::npos);
    EXPECT_EQ(Listed({"-r", "-p", "t10", hex}).find("\t\t.eseg\n"), std::string::npos);
    REQUIRE_TOOL(avra, "avra");
    ExpectRoundTrip(avra, hex, {"-r", "-p", "t10", "HEX"}, 1024);
}

TEST(RoundTrip, TheExamples) {
    REQUIRE_TOOL(avra, "avra");
    for (const char* name : {"blink", "counter", "greeting", "checksum", "ledsweep"}) {
        const std::string hex = std::string(KESTROW_EXAMPLES_DIR) + "/" + name + ".hex";
        for (const auto& [part, flashBytes] :
             {std::pair{"AT90S8515", 0x2000u}, {"ATmega161", 0x4000u}, {"ATmega328P", 0x8000u}}) {
            SCOPED_TRACE(std::string(name) + " for the " + part);
            ExpectRoundTrip(avra, hex, {"-r", "-p", part, "HEX"}, flashBytes);
        }
    }
}

// avr-gcc's images: tables and strings in flash, .data initial values, and
// EEPROM data at 0x810000.
struct Build {
    const char* mcu;   // avr-gcc's name
    const char* part;  // kestrow's
    std::uint32_t flashBytes;
    std::vector<std::string> flags = {};
};

const Build kBuilds[] = {
    {"attiny13", "ATtiny13", 1024},
    {"attiny85", "t85", 8192},
    {"atmega8", "m8", 8192},
    {"atmega328p", "m328p", 32768},
    {"atmega644", "ATmega644", 65536},
    // A bootloader at its real address, word 0x3C00.
    {"atmega328p", "m328p", 32768, {"-Wl,--section-start=.text=0x7800"}},
};

void PrintTo(const Rule& r, std::ostream* out) {
    *out << r.name;
}

void PrintTo(const Build& build, std::ostream* out) {
    *out << build.mcu << (build.flags.empty() ? "" : " (boot)");
}

class AvrGccRoundTrip : public testing::TestWithParam<Build> {};

TEST_P(AvrGccRoundTrip, AssemblesToTheImage) {
    REQUIRE_TOOL(avra, "avra");
    REQUIRE_TOOL(gcc, "avr-gcc");
    const Build& b = GetParam();
    TempDir dir;
    const BuiltImage image =
        BuildImage(dir, std::string(KESTROW_TEST_IMAGES) + "/table_blink.c", b.mcu, b.flags);
    ASSERT_EQ(image.error, "");
    ExpectRoundTrip(avra, image.combined, {"-r", "-p", b.part, "HEX"}, b.flashBytes);
    ExpectRoundTrip(avra, image.flash, {"-r", "--part", b.part, "HEX"}, b.flashBytes);
}

INSTANTIATE_TEST_SUITE_P(Builds, AvrGccRoundTrip, testing::ValuesIn(kBuilds));

TEST(RoundTrip, ACommittedAvrGccImageWithEeprom) {
    REQUIRE_TOOL(avra, "avra");
    ExpectRoundTrip(avra, std::string(KESTROW_TEST_IMAGES) + "/tiny13_morse.hex",
                    {"-r", "-p", "t13", "HEX"}, 1024);
}

// Every one of the 65536 words, in flash-sized images: in order, backwards,
// shuffled, and in short runs at the top of the flash, where two-word
// instructions are cut and destinations wrap.
struct Sweep {
    const char* part;
    std::uint32_t flashWords;
    const char* order;
};

std::vector<std::uint16_t> AllWords(const std::string& order) {
    std::vector<std::uint16_t> words(65536);
    std::iota(words.begin(), words.end(), std::uint16_t{0});
    if (order == "backwards") std::reverse(words.begin(), words.end());
    if (order == "shuffled") std::shuffle(words.begin(), words.end(), std::mt19937(20261224));
    return words;
}

void PrintTo(const Sweep& sweep, std::ostream* out) {
    *out << sweep.part << ", " << sweep.order;
}

class SweepRoundTrip : public testing::TestWithParam<Sweep> {};

// Images of flash size that hold the 65536 words in the sweep's order.
template <class Check>
void ForEachSweepImage(const Sweep& s, const Check& check) {
    const bool top = std::string(s.order) == "top";
    const std::vector<std::uint16_t> words = AllWords(top ? "shuffled" : s.order);
    const std::uint32_t run = top ? 64 : s.flashWords;
    TempDir dir;
    for (std::uint32_t from = 0; from < words.size(); from += top ? 64 * 61 : run) {
        SCOPED_TRACE("words from index " + std::to_string(from));
        const std::vector<std::uint16_t> chunk(
            words.begin() + from, words.begin() + std::min<std::size_t>(from + run, words.size()));
        const unsigned start = top ? 2 * (s.flashWords - run) : 0;
        check(dir.Write("image.hex", HexFile(Bytes(chunk), start)));
        if (testing::Test::HasFatalFailure() || testing::Test::HasFailure()) return;
    }
}

TEST_P(SweepRoundTrip, EveryWordAssemblesToItself) {
    REQUIRE_TOOL(avra, "avra");
    const Sweep& s = GetParam();
    ForEachSweepImage(s, [&](const std::string& hex) {
        ExpectRoundTrip(avra, hex, {"-r", "-p", s.part, "HEX"}, 2 * s.flashWords);
    });
}

// The historic parts, the smallest reduced core (AVRrc), the oldest core
// without SRAM, and the commonest parts today.
const Sweep kSweeps[] = {
    {"AT90S8515", 4096, "ascending"},
    {"AT90S8515", 4096, "backwards"},
    {"AT90S8515", 4096, "top"},
    {"ATmega161", 8192, "ascending"},
    {"ATmega161", 8192, "shuffled"},
    {"ATmega161", 8192, "top"},
    {"ATtiny13", 512, "shuffled"},
    {"ATtiny10", 512, "ascending"},
    {"AT90S1200", 512, "backwards"},
    {"ATmega328P", 16384, "shuffled"},
    {"ATmega328P", 16384, "top"},
    {"ATmega644", 32768, "ascending"},
    // Above 64 KiB: five-digit labels, 22-bit destinations, extended addresses.
    {"ATmega2560", 131072, "shuffled"},
    {"ATmega2560", 131072, "top"},
    {"ATmega1284P", 65536, "backwards"},
};

INSTANTIATE_TEST_SUITE_P(Sweeps, SweepRoundTrip, testing::ValuesIn(kSweeps),
                         [](const testing::TestParamInfo<Sweep>& param) {
                             return std::string(param.param.part) + "_" + param.param.order;
                         });

// One GNU listing that shows every rule of the round trip: a wrapped branch,
// erased words and a form the part lacks as .word, a destination no line
// defines as a byte address, a jmp whose line hides bits of its destination,
// a two-word form cut by the end, movw by its low registers, an unnamed I/O
// address as 0x33, and the EEPROM in a section of its own.
TEST(GnuRoundTrip, EveryRuleInOneListing) {
    const std::string hex = std::string(KESTROW_GOLDEN) + "/rules.hex";
    EXPECT_EQ(Listed({"-r", "--plain", "-s", "gnu", hex, "M"}),
              ReadFile(std::string(KESTROW_GOLDEN) + "/rules.S"));
    REQUIRE_TOOL(gcc, "avr-gcc");
    ExpectGnuRoundTrip("atmega161", hex, {"-r", "--plain", "HEX", "M"}, 0x4000);
    ExpectGnuRoundTrip("atmega161", hex, {"-r", "HEX", "M"}, 0x4000);
}

// avr-gcc's images for one part of each architecture that C compiles for:
// tables and strings in flash, .data initial values, EEPROM at 0x810000, and
// the bootloader placed high.
TEST_P(AvrGccRoundTrip, AssemblesToTheImageWithAvrGcc) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    const Build& b = GetParam();
    TempDir dir;
    const BuiltImage image =
        BuildImage(dir, std::string(KESTROW_TEST_IMAGES) + "/table_blink.c", b.mcu, b.flags);
    ASSERT_EQ(image.error, "");
    ExpectGnuRoundTrip(b.mcu, image.combined, {"-r", "-p", b.part, "HEX"}, b.flashBytes);
}

struct FamilyBuild {
    const char* mcu;
    const char* part;
    std::vector<std::string> flags = {};
};

void PrintTo(const FamilyBuild& b, std::ostream* out) {
    *out << b.mcu;
}

class FamilyRoundTrip : public testing::TestWithParam<FamilyBuild> {};

// A program with a table in flash, a routine and variables, for the parts
// without EEPROM or port B as well; the XMEGA's own instructions among it.
TEST_P(FamilyRoundTrip, AssemblesToTheImageWithBothAssemblers) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    const FamilyBuild& b = GetParam();
    TempDir dir;
    const BuiltImage image =
        BuildImage(dir, std::string(KESTROW_TEST_IMAGES) + "/family_mix.c", b.mcu, b.flags);
    ASSERT_EQ(image.error, "");
    const Part& part = *FindPart(b.part);
    ExpectGnuRoundTrip(b.mcu, image.combined, {"-r", "-p", b.part, "HEX"}, 2 * part.flashWords);
    if (!part.avraKnows) return;
    REQUIRE_TOOL(avra, "avra");
    ExpectRoundTrip(avra, image.combined, {"-r", "-p", b.part, "HEX"}, 2 * part.flashWords);
}

const FamilyBuild kFamilyBuilds[] = {
    {"attiny26", "t26"},                          // avr2
    {"attiny85", "t85"},                          // avr25
    {"at43usb355", "at43usb355"},                 // avr3
    {"atmega103", "m103"},                        // avr31
    {"attiny167", "t167"},                        // avr35
    {"atmega8", "m8"},                            // avr4
    {"atmega32u4", "m32u4"},                      // avr5
    {"atmega1284p", "m1284p"},                    // avr51
    {"atmega2560", "m2560", {"-DLARGE_TABLES"}},  // avr6, code above 128 KiB
    {"atxmega32a4", "x32a4"},                     // avrxmega2
    {"atxmega64a3", "x64a3"},                     // avrxmega4
    {"atxmega64a1", "x64a1"},                     // avrxmega5
    {"atxmega256a3", "x256a3"},                   // avrxmega6
    {"atxmega128a4u", "x128a4u"},                 // avrxmega7
    {"attiny10", "t10"},                          // avrtiny
};

INSTANTIATE_TEST_SUITE_P(Families, FamilyRoundTrip, testing::ValuesIn(kFamilyBuilds));

// The same sweeps through avr-gcc, for one part of each of its architectures.
struct GnuSweep {
    Sweep sweep;
    const char* mcu;
};

void PrintTo(const GnuSweep& g, std::ostream* out) {
    PrintTo(g.sweep, out);
}

class GnuSweepRoundTrip : public testing::TestWithParam<GnuSweep> {};

TEST_P(GnuSweepRoundTrip, EveryWordAssemblesToItself) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    const GnuSweep& g = GetParam();
    ForEachSweepImage(g.sweep, [&](const std::string& hex) {
        ExpectGnuRoundTrip(g.mcu, hex, {"-r", "-p", g.sweep.part, "HEX"}, 2 * g.sweep.flashWords);
    });
}

const GnuSweep kGnuSweeps[] = {
    {{"ATtiny12", 512, "shuffled"}, "attiny12"},          // avr1
    {{"AT90S8515", 4096, "shuffled"}, "at90s8515"},       // avr2
    {{"ATtiny85", 4096, "shuffled"}, "attiny85"},         // avr25
    {{"AT43USB355", 12288, "shuffled"}, "at43usb355"},    // avr3
    {{"ATmega103", 65536, "shuffled"}, "atmega103"},      // avr31
    {{"ATtiny167", 8192, "shuffled"}, "attiny167"},       // avr35
    {{"ATmega8", 4096, "shuffled"}, "atmega8"},           // avr4
    {{"ATmega328P", 16384, "shuffled"}, "atmega328p"},    // avr5
    {{"ATmega1284P", 65536, "shuffled"}, "atmega1284p"},  // avr51
    {{"ATmega2560", 131072, "shuffled"}, "atmega2560"},   // avr6
    {{"ATmega2560", 131072, "top"}, "atmega2560"},
    {{"ATxmega32A4", 18432, "shuffled"}, "atxmega32a4"},      // avrxmega2
    {{"ATxmega64A3", 34816, "shuffled"}, "atxmega64a3"},      // avrxmega4
    {{"ATxmega64A1", 34816, "shuffled"}, "atxmega64a1"},      // avrxmega5
    {{"ATxmega256A3", 135168, "shuffled"}, "atxmega256a3"},   // avrxmega6
    {{"ATxmega128A4U", 69632, "shuffled"}, "atxmega128a4u"},  // avrxmega7
    {{"ATxmega128A4U", 69632, "top"}, "atxmega128a4u"},
    {{"ATtiny10", 512, "shuffled"}, "attiny10"},  // avrtiny
    // The AVR8X parts: avr-gcc knows the ATtiny1614 and ATtiny817, and the
    // architectures of the rest.
    {{"ATtiny1614", 8192, "shuffled"}, "attiny1614"},  // avrxmega3, tinyAVR
    {{"ATtiny817", 4096, "top"}, "attiny817"},         // one-word vectors
    {{"ATmega4809", 24576, "shuffled"}, "avrxmega3"},  // megaAVR 0
    {{"AVR64DD32", 32768, "shuffled"}, "avrxmega2"},   // AVR Dx
    {{"AVR128DA48", 65536, "shuffled"}, "avrxmega4"},
};

INSTANTIATE_TEST_SUITE_P(Sweeps, GnuSweepRoundTrip, testing::ValuesIn(kGnuSweeps),
                         [](const testing::TestParamInfo<GnuSweep>& param) {
                             return std::string(param.param.sweep.part) + "_" +
                                    param.param.sweep.order;
                         });

}  // namespace
