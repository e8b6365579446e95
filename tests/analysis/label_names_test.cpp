// The names of labels on images small enough to read: a symbol file's awkward
// names made valid for both assemblers, one name where several symbols share
// an address, and without symbols the vector handlers by their vector.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "labelled_lines.h"
#include "listing_support.h"
#include "roundtrip/assemble.h"
#include "support.h"
#include "tiny_images.h"

using namespace test_support;

namespace {

std::string Hex4(unsigned n) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", n);
    return text;
}

// The symbols of one address, as avr-nm's plain listing gives them ("T main"),
// and the label the listing makes of them; suffixed: told apart by the address.
struct NameCase {
    std::vector<std::string> symbols;
    std::string label;
    bool suffixed = false;
};

}  // namespace

// An ATmega328P image that calls one routine per case; the symbol file names them.
TEST(LabelNames, AwkwardSymbolNamesAreMadeValid) {
    const std::string longName(250, 'n');
    const NameCase cases[] = {
        {{"T main"}, "main"},
        {{"T _ZN7Serial_5writeEh"}, "_ZN7Serial_5writeEh"},
        {{"T __init"}, "__init"},
        // Characters the assemblers do not take in a name.
        {{"T foo$bar"}, "foo_bar"},
        {{"T x-y+z"}, "x_y_z"},
        {{"T \xC3\xBC"
          "ber"},
         "__ber"},
        // A leading digit, the assemblers' words, the header's names, the
        // listing's own labels and the preprocessor's macros.
        {{"T 1st"}, "_1st"},
        {{"T r1"}, "_r1"},
        {{"T R25"}, "_R25"},
        {{"T XL"}, "_XL"},
        {{"T z"}, "_z"},
        {{"T ldi"}, "_ldi"},
        {{"T Brcs"}, "_Brcs"},
        {{"T PC"}, "_PC"},
        {{"T lo8"}, "_lo8"},
        {{"T byte2"}, "_byte2"},
        {{"T PORTB"}, "_PORTB"},
        {{"T UDR0"}, "_UDR0"},
        {{"T avr0012"}, "_avr0012"},
        {{"T SUB00AB"}, "_SUB00AB"},
        {{"T AVR"}, "_AVR"},
        {{"T __AVR_ATmega328P__"}, "___AVR_ATmega328P__"},
        // Names that the same but for case, or after the rule, and a long one
        // cut: each ends in its address.
        {{"T Twice"}, "Twice", true},
        {{"T twice"}, "twice", true},
        {{"T a.b"}, "a_b", true},
        {{"T a;b"}, "a_b", true},
        {{"T " + longName}, std::string(200, 'n'), true},
        // One name for an address: global before weak before local, the
        // linker's bounds last, then the name first in order.
        {{"t beta", "T alpha"}, "alpha"},
        {{"W gamma", "T delta"}, "delta"},
        {{"T __ctors_start", "t zeta"}, "zeta"},
        {{"T b2", "T a2"}, "a2"},
    };
    const unsigned count = sizeof cases / sizeof cases[0], first = 0x40;
    std::vector<std::uint16_t> words;
    for (unsigned i = 0; i < count; ++i) words.push_back(Rcall(i, first + i));
    words.push_back(Rjmp(count, count));
    words.resize(first, nop);
    std::string symbols;
    for (unsigned i = 0; i < count; ++i) {
        words.push_back(ret);
        for (const std::string& s : cases[i].symbols) {
            char address[16];
            std::snprintf(address, sizeof address, "%08x ", 2 * (first + i));
            symbols += address + s + "\n";
        }
    }
    TempDir dir;
    const std::string hex = dir.Write("image.hex", HexFile(Bytes(words)));
    const std::string file = dir.Write("symbols.txt", symbols);
    for (const std::vector<std::string>& syntax : {std::vector<std::string>{}, {"-s", "gnu"}}) {
        SCOPED_TRACE(syntax.empty() ? "avra" : "gnu");
        std::vector<std::string> args = syntax;
        args.insert(args.end(), {"-p", "m328p", "--symbols", file, hex});
        const auto lines = LabelledLines(Listing(args));
        for (unsigned i = 0; i < count; ++i) {
            const NameCase& c = cases[i];
            SCOPED_TRACE(c.symbols[0]);
            const std::string label = c.suffixed ? c.label + "_" + Hex4(first + i) : c.label;
            ASSERT_TRUE(lines.contains(first + i));
            EXPECT_EQ(lines.at(first + i).label, label);
            ASSERT_TRUE(lines.contains(i));
            EXPECT_NE(lines.at(i).text.find("\trcall\t" + label + "\t"), std::string::npos)
                << lines.at(i).text;
        }
    }
    REQUIRE_TOOL(avra, "avra");
    const std::vector<std::string> options = {"-r", "-p", "m328p", "--symbols", file, "HEX"};
    ExpectRoundTrip(avra, hex, options, 0x8000);
    REQUIRE_TOOL(gcc, "avr-gcc");
    ExpectGnuRoundTrip("atmega328p", hex, options, 0x8000);
}

// An ATtiny13 image without symbols: the reset vector, INT0 with a handler of
// its own, PCINT0 and TIM0_OVF sharing one, the rest returning at once.
TEST(LabelNames, HandlersAreNamedAfterTheirVector) {
    std::vector<std::uint16_t> words = {Rjmp(0, 10), Rjmp(1, 12), Rjmp(2, 14), Rjmp(3, 14)};
    words.resize(10, reti);
    words.insert(words.end(), {nop, Rjmp(11, 10), reti, nop, reti});
    TempDir dir;
    const std::string hex = dir.Write("image.hex", HexFile(Bytes(words)));
    const std::string symbols = dir.Write("symbols.txt", "00000018 T pin_changed\n");
    const struct {
        std::vector<std::string> options;
        const char *reset, *int0, *shared;  // the labels at words 10, 12 and 14
    } cases[] = {
        {{}, "RESET_handler", "INT0_handler", "avr000E"},
        {{"-s", "gnu"}, "RESET_handler", "INT0_handler", "avr000E"},
        // A symbol's own name wins.
        {{"--symbols", symbols}, "RESET_handler", "pin_changed", "avr000E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "avra" : c.options.back());
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-p", "t13", hex});
        const auto lines = LabelledLines(Listing(args));
        EXPECT_EQ(lines.at(10).label, c.reset);
        EXPECT_EQ(lines.at(12).label, c.int0);
        EXPECT_EQ(lines.at(14).label, c.shared);
        EXPECT_EQ(lines.at(0).text.find("\trjmp\t" + std::string(c.reset) + "\t"), 1u);
        EXPECT_EQ(lines.at(1).text.find("\trjmp\t" + std::string(c.int0) + "\t"), 1u);
        EXPECT_EQ(lines.at(3).text.find("\trjmp\t" + std::string(c.shared) + "\t"), 1u);
        EXPECT_EQ(lines.at(11).text.find("\trjmp\t" + std::string(c.reset) + "\t"), 1u);
    }
    // The plain listing names nothing.
    const auto plain = LabelledLines(Listing({"--plain", "--symbols", symbols, "-p", "t13", hex}));
    EXPECT_EQ(plain.at(12).label, "avr000C");
    EXPECT_EQ(plain.at(10).label, "avr000A");
    REQUIRE_TOOL(avra, "avra");
    ExpectRoundTrip(avra, hex, {"-r", "-p", "t13", "HEX"}, 0x400);
    REQUIRE_TOOL(gcc, "avr-gcc");
    ExpectGnuRoundTrip("attiny13", hex, {"-r", "-p", "t13", "HEX"}, 0x400);
}
