// The flow pass judged by the truth an ELF file tells: its function symbols are
// code, its objects in flash and the .data initial values are data. Every byte
// of every function must list as code, and nearly all data as data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "device.h"
#include "roundtrip/assemble.h"
#include "support.h"
#include "support/avr_gcc.h"
#include "support/tools.h"

using namespace test_support;

namespace {

struct Symbol {
    unsigned address;
    unsigned size;
    std::string type, name;
};

std::vector<Symbol> Symbols(const std::string& elf) {
    const RunResult run = RunProgram({FindTool("avr-readelf"), "-s", "-W", elf});
    // "    16: 000000d2     8 FUNC    LOCAL  DEFAULT    1 a"
    static const std::regex row(R"(^\s*\d+: ([0-9a-f]+)\s+(\d+) (\w+)\s+\w+\s+\w+\s+\S+ (\S+)$)");
    std::vector<Symbol> symbols;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row))
            symbols.push_back({static_cast<unsigned>(std::stoul(m[1], nullptr, 16)),
                               static_cast<unsigned>(std::stoul(m[2])), m[3], m[4]});
    }
    return symbols;
}

// Whether the listing shows each word address as data: every line covers the
// words up to the next line's address.
std::map<unsigned, bool> ListedAsData(const std::string& listing) {
    // "\t\t.db\t..., 0x0A\t\t; 0034" or "avr0012:\tldi\t...\t; 0012 E000" or "\t\t.dw\tavr0010\t\t;
    // 0008 0010"
    static const std::regex line(
        R"(^(?:\w+:)?\t+(\.?[a-z]+)\t.*; ([0-9A-F]{4,5})(?: [0-9A-F]{4})*(?:\t; \w+)?$)");
    std::map<unsigned, bool> starts;
    std::istringstream lines(listing);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        starts[static_cast<unsigned>(std::stoul(m[2], nullptr, 16))] = m[1].str()[0] == '.';
    }
    return starts;
}

struct Figures {
    unsigned codeBytes = 0, codeAsData = 0;
    unsigned dataBytes = 0, dataAsData = 0;
};

Figures Judge(const std::string& elf, const std::string& listing) {
    const std::map<unsigned, bool> starts = ListedAsData(listing);
    const auto dataAt = [&](unsigned byte) {
        auto line = starts.upper_bound(byte / 2);
        return line != starts.begin() && std::prev(line)->second;
    };
    Figures f;
    unsigned loadStart = 0, loadEnd = 0;
    for (const Symbol& s : Symbols(elf)) {
        if (s.name == "__data_load_start") loadStart = s.address;
        if (s.name == "__data_load_end") loadEnd = s.address;
        if (s.address >= 0x800000) continue;  // SRAM, EEPROM, fuses
        for (unsigned b = s.address; b < s.address + s.size; ++b) {
            if (s.type == "FUNC") {
                ++f.codeBytes;
                f.codeAsData += dataAt(b);
            } else if (s.type == "OBJECT") {
                ++f.dataBytes;
                f.dataAsData += dataAt(b);
            }
        }
    }
    for (unsigned b = loadStart; b < loadEnd; ++b) {
        ++f.dataBytes;
        f.dataAsData += dataAt(b);
    }
    return f;
}

struct Program {
    const char* source;
    const char* mcu;
    const char* part;
};

class GroundTruth : public testing::TestWithParam<Program> {};

TEST_P(GroundTruth, FunctionsAreCodeAndObjectsData) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    const Program& p = GetParam();
    TempDir dir;
    const BuiltImage image = BuildImage(dir, std::string(KESTROW_PROGRAMS) + "/" + p.source, p.mcu);
    ASSERT_EQ(image.error, "");
    const RunResult run = RunProgram({KESTROW_BINARY, "-p", p.part, image.flash});
    ASSERT_EQ(run.status, 0) << run.err;
    const Figures f = Judge(image.elf, run.out);
    std::printf(
        "%s for the %s: %u of %u function bytes listed as data, %u of %u data bytes "
        "listed as data\n",
        p.source, p.part, f.codeAsData, f.codeBytes, f.dataAsData, f.dataBytes);
    ASSERT_GT(f.codeBytes, 0u);
    ASSERT_GT(f.dataBytes, 0u);
    EXPECT_EQ(f.codeAsData, 0u) << run.out;
    EXPECT_GE(100 * f.dataAsData, 95 * f.dataBytes) << run.out;
    // With the flow pass, the data rows and the names, the listing still
    // assembles to the image, with either assembler.
    REQUIRE_TOOL(avra, "avra");
    const std::uint32_t flashBytes = 2 * FindPart(p.part)->flashWords;
    ExpectRoundTrip(avra, image.flash, {"-r", "-p", p.part, "HEX"}, flashBytes);
    ExpectGnuRoundTrip(p.mcu, image.flash, {"-r", "-p", p.part, "HEX"}, flashBytes);
}

void PrintTo(const Program& p, std::ostream* out) {
    *out << p.source << " for " << p.mcu;
}

const Program kPrograms[] = {
    {"hello.c", "atmega328p", "m328p"},    {"dispatch.c", "atmega328p", "m328p"},
    {"dispatch.c", "atmega32", "m32"},     {"dispatch.c", "attiny85", "t85"},
    {"dispatch.c", "atmega2560", "m2560"}, {"dispatch.c", "atmega1284p", "m1284p"},
};

INSTANTIATE_TEST_SUITE_P(Builds, GroundTruth, testing::ValuesIn(kPrograms));

}  // namespace
