// avr-gcc's builds listed with their symbols: from the ELF file and from the
// HEX file with avr-nm's listing of them, the same listing; every function
// labelled with its name and listed as code, every object in flash as data;
// both round trips exact with the names.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "device.h"
#include "labelled_lines.h"
#include "listing_support.h"
#include "roundtrip/assemble.h"
#include "support.h"
#include "support/avr_gcc.h"
#include "support/avr_nm.h"
#include "symbol_file.h"
#include "tiny_images.h"

using namespace test_support;

namespace {

std::string DeviceImage(const char* name) {
    return std::string(KESTROW_DEVICE_IMAGES) + "/" + name;
}

const ProgramBuild builds[] = {
    {DeviceImage("table_blink.c"), "atmega328p", "m328p", {}},
    {DeviceImage("table_blink.c"), "attiny85", "t85", {}},
    // Virtual functions: the vtables in .data name the methods.
    {std::string(KESTROW_INPUT_PROGRAMS) + "/shapes.cpp", "atmega32u4", "m32u4", {}},
    // Code above 128 KiB.
    {DeviceImage("family_mix.c"), "atmega2560", "m2560", {"-DLARGE_TABLES"}},
    {DeviceImage("family_mix.c"), "attiny10", "t10", {}},
    {DeviceImage("family_mix.c"), "atxmega128a4u", "x128a4u", {}},
};

// The listing without the labels that it makes of addresses ("avr0123:"):
// those the flow finds where code reads into an object the ELF file calls
// data are all that tell the listings apart.
std::string WithoutNumberedLabels(const std::string& listing) {
    std::string out;
    for (std::size_t at = 0; at < listing.size();) {
        const std::size_t end = std::min(listing.find('\n', at), listing.size());
        std::string line = listing.substr(at, end - at);
        at = end + 1;
        const std::size_t colon = line.find(":\t");
        if ((line.starts_with("avr") || line.starts_with("sub")) && (colon == 7 || colon == 8))
            line.replace(0, colon + 1, "\t");
        out += line + "\n";
    }
    return out;
}

// An ATtiny13 image as a HEX file in `dir`: rjmp to word 10 at the reset
// vector, reti in the others, then `words` from word 10 on.
std::string Tiny13Hex(const TempDir& dir, const std::vector<std::uint16_t>& words) {
    return dir.Write("image.hex", HexFile(Bytes(Tiny13(10, words))));
}

// From word 10: a jump into the table at 12, the function at 14 that returns
// at once, and "abc" after it.
const std::vector<std::uint16_t> tableAndFunction = {Rjmp(10, 12), nop,    nop,   ret,
                                                     ret,          0x6261, 0x0063};

}  // namespace

TEST(SymbolListing, FromTheElfFileAndFromHexWithSymbols) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    REQUIRE_TOOL(nm, "avr-nm");
    for (const ProgramBuild& b : builds) {
        SCOPED_TRACE(std::string(b.mcu) + " " + b.source);
        TempDir dir;
        const BuiltImage image = BuildImage(dir, b);
        ASSERT_EQ(image.error, "");
        const std::string sysv = AvrNmListing(dir, image.elf, "sysv.txt", {"-S", "-f", "sysv"});
        const std::string bsd = AvrNmListing(dir, image.elf, "bsd.txt", {"-n", "-S"});
        for (const std::vector<std::string>& syntax : {std::vector<std::string>{}, {"-s", "gnu"}}) {
            SCOPED_TRACE(syntax.empty() ? "avra" : "gnu");
            const auto list = [&](std::vector<std::string> args) {
                args.insert(args.begin(), syntax.begin(), syntax.end());
                return Listing(args);
            };
            const std::string fromElf = list({"-p", b.part, image.elf});
            // System V's listing tells functions from objects, as the ELF file does.
            EXPECT_EQ(list({"-p", b.part, "--symbols", sysv, image.combined}), fromElf);
            // The plain one does not: the flow pass decides, and finds the same.
            EXPECT_EQ(WithoutNumberedLabels(list({"-p", b.part, "--symbols", bsd, image.combined})),
                      WithoutNumberedLabels(fromElf));
        }
    }
}

// Each function's first line carries its name (one of them where several
// share the address), each of its words lists as an instruction; each object
// in flash lists as data, and a call to a function names it.
TEST(SymbolListing, FunctionsAreNamedCodeAndObjectsData) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    REQUIRE_TOOL(nm, "avr-nm");
    for (const ProgramBuild& b : builds) {
        SCOPED_TRACE(std::string(b.mcu) + " " + b.source);
        TempDir dir;
        const BuiltImage image = BuildImage(dir, b);
        ASSERT_EQ(image.error, "");
        const SymbolFileRead read =
            ReadSymbolFile({AvrNmListing(dir, image.elf, "sysv.txt", {"-S", "-f", "sysv"})});
        ASSERT_TRUE(read.symbols) << read.fault;
        const std::map<unsigned, LabelledLine> lines = LabelledLines(Listing({"--", image.elf}));
        const auto lineOf = [&](unsigned word) {
            auto line = lines.upper_bound(word);
            return line == lines.begin() ? lines.end() : std::prev(line);
        };
        std::map<unsigned, std::vector<std::string>> functionNames;
        unsigned functions = 0, objects = 0;
        for (const Symbol& s : *read.symbols) {
            if (s.place != SymbolPlace::kText || s.address >= 0x800000 || s.size == 0) continue;
            if (s.kind == SymbolKind::kFunction) functionNames[s.address / 2].push_back(s.name);
            for (unsigned byte = s.address; byte < s.address + s.size; ++byte) {
                const auto line = lineOf(byte / 2);
                ASSERT_NE(line, lines.end()) << s.name;
                if (s.kind == SymbolKind::kFunction) {
                    EXPECT_FALSE(line->second.data) << s.name << ": " << line->second.text;
                } else if (s.kind == SymbolKind::kObject) {
                    EXPECT_TRUE(line->second.data) << s.name << ": " << line->second.text;
                }
            }
            functions += s.kind == SymbolKind::kFunction;
            objects += s.kind == SymbolKind::kObject;
        }
        EXPECT_GT(functions, 1u);
        // table_blink.c keeps its tables in flash.
        if (b.source.ends_with("table_blink.c")) {
            EXPECT_GT(objects, 1u);
        }
        for (const auto& [word, names] : functionNames) {
            SCOPED_TRACE(names[0]);
            ASSERT_TRUE(lines.contains(word));
            const std::string& label = lines.at(word).label;
            EXPECT_NE(std::find(names.begin(), names.end(), label), names.end()) << label;
        }
        // Every call of a function names it.
        for (const auto& [address, shown] : ObjdumpInstructions(image.elf)) {
            if (shown.mnemonic.find("call") == std::string::npos || shown.destination < 0 ||
                !functionNames.contains(static_cast<unsigned>(shown.destination)))
                continue;
            const std::string callee = lines.at(static_cast<unsigned>(shown.destination)).label;
            ASSERT_TRUE(lines.contains(address));
            EXPECT_NE(lines.at(address).text.find("call\t" + callee + "\t"), std::string::npos)
                << lines.at(address).text;
        }
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const auto& line) {
            return line.second.text.find("call\tmain\t") != std::string::npos;
        }));
    }
}

// The names stay exact through both assemblers, from the ELF file and from the
// HEX file with avr-nm's listing.
TEST(SymbolListing, RoundTripsWithTheNames) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    REQUIRE_TOOL(nm, "avr-nm");
    REQUIRE_TOOL(avra, "avra");
    for (const ProgramBuild& b : builds) {
        SCOPED_TRACE(std::string(b.mcu) + " " + b.source);
        TempDir dir;
        const BuiltImage image = BuildImage(dir, b);
        ASSERT_EQ(image.error, "");
        const Part* part = FindPart(b.part);
        ASSERT_NE(part, nullptr);
        const std::string bsd = AvrNmListing(dir, image.elf, "bsd.txt", {"-n", "-S"});
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{"-r", "-p", b.part, image.elf},
              {"-r", "-p", b.part, "--symbols", bsd, "HEX"}}) {
            SCOPED_TRACE(options.back());
            if (part->avraKnows)
                ExpectRoundTrip(avra, image.combined, options, 2 * part->flashWords);
            ExpectGnuRoundTrip(b.mcu, image.combined, options, 2 * part->flashWords);
        }
    }
}

// An ATtiny13 image whose code jumps into a table and whose one function
// ends in text after its ret: avr-nm's System V listing says which is which,
// and the listing follows it; its plain listing does not, and the flow decides.
TEST(SymbolListing, TheSymbolsDecideCodeAndData) {
    // The reset vector jumps to word 10, which jumps into the table at 12; the
    // function at 14 returns at once, and "abc" follows in it.
    TempDir dir;
    const std::string hex = Tiny13Hex(dir, tableAndFunction);
    const std::string sysv = dir.Write("sysv.txt",
                                       "Symbols from image.elf:\n\n"
                                       "Name   Value   Class  Type  Size  Line  Section\n\n"
                                       "table  |00000018|   T  |  OBJECT|00000004|     |.text\n"
                                       "ends   |0000001c|   T  |    FUNC|00000006|     |.text\n");
    const std::string bsd =
        dir.Write("bsd.txt", "00000018 00000004 T table\n0000001c 00000006 T ends\n");
    const struct {
        std::string file;
        bool tableData, textCode;  // words 12 and 13 as data; words 15 and 16 as code
    } cases[] = {{sysv, true, true}, {bsd, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto lines = LabelledLines(Listing({"-p", "t13", "--symbols", c.file, hex}));
        const auto lineOf = [&](unsigned word) {
            return std::prev(lines.upper_bound(word))->second;
        };
        EXPECT_EQ(lines.at(12).label, "table");
        EXPECT_EQ(lines.at(14).label, "ends");
        EXPECT_NE(lines.at(10).text.find("\trjmp\ttable\t"), std::string::npos);
        for (unsigned w : {12u, 13u}) EXPECT_EQ(lineOf(w).data, c.tableData) << w;
        EXPECT_FALSE(lineOf(14).data);
        for (unsigned w : {15u, 16u}) EXPECT_EQ(lineOf(w).data, !c.textCode) << w;
        REQUIRE_TOOL(avra, "avra");
        ExpectRoundTrip(avra, hex, {"-r", "-p", "t13", "--symbols", c.file, "HEX"}, 0x400);
        REQUIRE_TOOL(gcc, "avr-gcc");
        ExpectGnuRoundTrip("attiny13", hex, {"-r", "-p", "t13", "--symbols", c.file, "HEX"}, 0x400);
    }
}

// A weak symbol of nm's BSD listing without a size names a line only beside a
// symbol in the text, whose name it then takes over from a local one; the
// listing in --size-sort order, not by address.
TEST(SymbolListing, WeakSymbolsNameLinesBesideOthers) {
    TempDir dir;
    const std::string hex = Tiny13Hex(dir, tableAndFunction);
    const std::string bsd = dir.Write("bsd.txt",
                                      "0000001c 00000002 t ends\n"
                                      "00000014 00000004 t jumper\n"
                                      "00000014 W jumper_alias\n"
                                      "00000020 W alone\n");
    const std::string listing = Listing({"-p", "t13", "--symbols", bsd, hex});
    const auto lines = LabelledLines(listing);
    EXPECT_EQ(lines.at(10).label, "jumper_alias") << listing;
    EXPECT_EQ(lines.at(14).label, "ends");
    EXPECT_EQ(listing.find("alone"), std::string::npos);
}

// An object in flash is data before the flow pass weighs anything: code-like
// bytes in it (push, push, rcall, pop, pop, ret) bring no routine along, which
// without the symbols they do.
TEST(SymbolListing, ObjectsBringNoCodeAlong) {
    TempDir dir;
    const std::string hex = Tiny13Hex(dir, {0xCFFF, 0x93CF, 0x93DF, 0xD006, 0x91DF, 0x91CF, 0x9508,
                                            0xFFFF, 0xFFFF, 0xFFFF, 0x6261, 0x6463, 0x9508});
    const std::string sysv = dir.Write("sysv.txt",
                                       "Symbols from image.elf:\n\n"
                                       "table  |00000016|   T  |  OBJECT|0000000c|     |.text\n");
    const std::string routine = "\tori\tr22, 0x21\t\t; 0014 6261\n";
    EXPECT_NE(Listing({"-p", "t13", hex}).find(routine), std::string::npos);
    const std::string listing = Listing({"-p", "t13", "--symbols", sysv, hex});
    EXPECT_EQ(listing.find(routine), std::string::npos) << listing;
}

// A name as long as the symbols may give (C++ names run to hundreds of
// characters) names the table that an ldi pair loads: cut, with its address,
// in the operands too, and the round trips still exact.
TEST(SymbolListing, LongNamesInOperands) {
    TempDir dir;
    // ldi ZL, 0x1C; ldi ZH, 0; lpm; rjmp to itself; the table at word 14.
    const std::string hex = Tiny13Hex(dir, {0xE1EC, 0xE0F0, 0x95C8, 0xCFFF, 0x0201, 0x0403});
    const std::string name(300, 'n');
    const std::string sysv =
        dir.Write("sysv.txt", "Symbols from image.elf:\n\n" + name +
                                  "|0000001c|   T  |  OBJECT|00000004|     |.text\n");
    const std::string label = std::string(200, 'n') + "_000E";
    const std::string listing = Listing({"-p", "t13", "--symbols", sysv, hex});
    EXPECT_NE(listing.find("\tldi\tZL, low(2*" + label + ")\t"), std::string::npos) << listing;
    EXPECT_NE(listing.find(label + ":\t.db\t0x01, 0x02, 0x03, 0x04\t"), std::string::npos);
    REQUIRE_TOOL(avra, "avra");
    ExpectRoundTrip(avra, hex, {"-r", "-p", "t13", "--symbols", sysv, "HEX"}, 0x400);
    REQUIRE_TOOL(gcc, "avr-gcc");
    ExpectGnuRoundTrip("attiny13", hex, {"-r", "-p", "t13", "--symbols", sysv, "HEX"}, 0x400);
}
