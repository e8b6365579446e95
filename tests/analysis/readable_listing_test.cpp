// Whole readable listings: compiled firmware as golden files, data rows with
// text in them, erased flash left out; each assembles back to its image with
// avra and with avr-gcc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing_support.h"
#include "roundtrip/assemble.h"
#include "support.h"

using namespace test_support;

namespace {

const std::string kestrow = KESTROW_BINARY;

std::string Golden(const std::string& name) {
    return std::string(KESTROW_GOLDEN) + "/" + name;
}

// The file the golden listing was made from, listed again.
struct GoldenListing {
    const char* hex;
    std::vector<std::string> options;
    const char* listing;
};

}  // namespace

// "Hello, world!" over the UART of an ATmega328P: the string as text, the UART's
// registers by name, the vectors by name; and the same program as a bootloader
// at word 0x3F00, the 16128 words before it left out.
TEST(ReadableListing, GoldenListingsOfCompiledFirmware) {
    const GoldenListing cases[] = {
        {"hello.hex", {"-p", "m328p"}, "hello.asm"},
        {"hello.hex", {"-s", "gnu", "-p", "m328p"}, "hello.S"},
        {"boot.hex", {"-p", "m328p"}, "boot.asm"},
    };
    for (const GoldenListing& c : cases) {
        SCOPED_TRACE(c.listing);
        std::vector<std::string> args = {kestrow};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(Golden(c.hex));
        const RunResult run = RunProgram(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, ReadFile(Golden(c.listing)));
    }
    REQUIRE_TOOL(avra, "avra");
    REQUIRE_TOOL(gcc, "avr-gcc");
    for (const char* hex : {"hello.hex", "boot.hex"}) {
        SCOPED_TRACE(hex);
        ExpectRoundTrip(avra, Golden(hex), {"-r", "-p", "m328p", "HEX"}, 0x8000);
        ExpectGnuRoundTrip("atmega328p", Golden(hex), {"-r", "-p", "m328p", "HEX"}, 0x8000);
    }
}

// Text at the end of the flash of an ATtiny13, after 499 erased words: a
// string whole on its row, its quotes and backslash as numbers; two
// characters and a zero are no text; a row begins where text does.
TEST(ReadableListing, TextAtTheEndOfTheFlash) {
    std::vector<std::uint8_t> image = Bytes({0xCFFF});  // rjmp to itself
    image.resize(2 * 0x1F4, 0xFF);
    const std::string text(
        "It's \"q\" \\ end\0"
        "\xE9"
        "ab\0\x01xyz\0",
        24);
    image.insert(image.end(), text.begin(), text.end());
    ASSERT_EQ(image.size(), 1024u);
    TempDir dir;
    const std::string hex = dir.Write("image.hex", HexFile(image));
    const RunResult run = RunProgram({kestrow, "-p", "t13", hex});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string body =
        "; jumped to from 0000\n"
        "avr0000:\trjmp\tavr0000\t\t; 0000 CFFF\t; RESET\n"
        "; 499 words of erased flash, from word 0001, are left out\n"
        "\t\t.org 0x01F4\n"
        "\t\t.db\t\"It\", 0x27, \"s \", 0x22, \"q\", 0x22, \" \", 0x5C, \" end\", 0x00, 0xE9\t\t; 01F4\n"
        "\t\t.db\t0x61, 0x62, 0x00, 0x01\t\t; 01FC\n"
        "\t\t.db\t\"xyz\", 0x00\t\t; 01FE\n";
    EXPECT_NE(run.out.find(rule + body + rule), std::string::npos) << run.out;
    // avr-as takes text in .ascii alone, numbers in .byte.
    const RunResult gnu = RunProgram({kestrow, "-s", "gnu", "-p", "t13", hex});
    EXPECT_NE(gnu.out.find("\t\t.byte\t0x61, 0x62, 0x00, 0x01\t\t; 01FC\n"
                           "\t\t.ascii\t\"xyz\"\t\t; 01FE\n"
                           "\t\t.byte\t0x00\n"),
              std::string::npos)
        << gnu.out;
    EXPECT_NE(gnu.out.find("\t\t.org 0x03E8, 0xFF\n"), std::string::npos);
    REQUIRE_TOOL(avra, "avra");
    REQUIRE_TOOL(gcc, "avr-gcc");
    ExpectRoundTrip(avra, hex, {"-r", "-p", "t13", "HEX"}, 1024);
    ExpectGnuRoundTrip("attiny13", hex, {"-r", "-p", "t13", "HEX"}, 1024);
}

// An image that ends in the middle of a word, in data: the row shows the
// word as the listing reads it (a zero byte ends the text), the round trip as
// erased flash completes it (and 0xFF ends no text).
TEST(ReadableListing, AnOddImageEndsInData) {
    // rjmp to itself, then erased words over the rest of the vector table.
    std::vector<std::uint8_t> image = Bytes({0xCFFF});
    image.resize(20, 0xFF);
    for (const char c : std::string("odd")) image.push_back(static_cast<std::uint8_t>(c));
    TempDir dir;
    const std::string hex = dir.Write("image.hex", HexFile(image));
    const RunResult run = RunProgram({kestrow, "-p", "t13", hex});
    EXPECT_NE(run.out.find("\t\t.org 0x000A\n\t\t.db\t\"odd\", 0x00\t\t; 000A\n"),
              std::string::npos)
        << run.out;
    const RunResult roundTrip = RunProgram({kestrow, "-r", "-p", "t13", hex});
    EXPECT_NE(roundTrip.out.find("\t\t.org 0x000A\n\t\t.db\t0x6F, 0x64, 0x64, 0xFF\t\t; 000A\n"),
              std::string::npos)
        << roundTrip.out;
    REQUIRE_TOOL(avra, "avra");
    REQUIRE_TOOL(gcc, "avr-gcc");
    ExpectRoundTrip(avra, hex, {"-r", "-p", "t13", "HEX"}, 1024);
    ExpectGnuRoundTrip("attiny13", hex, {"-r", "-p", "t13", "HEX"}, 1024);
}
