// The readable listing judged by the truth the ELF files of avr-gcc builds tell
// (elf_truth.h): every byte of every function lists as code and nearly all
// data as data, what something refers to carries a label, a data row carries
// one only where the code reads a table, vector names stand only in the vector
// tables, strings are whole in quotes and binary tables never in quotes; and
// the listing assembles back to the image with avra and with avr-gcc.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "device.h"
#include "elf_truth.h"
#include "listed_lines.h"
#include "listing_judge.h"
#include "roundtrip/assemble.h"
#include "support.h"
#include "support/avr_gcc.h"
#include "support/hex_file.h"

using namespace test_support;

namespace {

const std::string kestrow = KESTROW_BINARY;

struct Source {
    const char* program;  // in tests/analysis/programs
    std::vector<std::string> flags;
};

// A check the listing fails today, and why.
struct KnownFailure {
    Check check;
    const char* reason;
};

struct Build {
    const char* name;
    const char* mcu;              // avr-gcc's
    const char* part;             // kestrow's
    std::vector<Source> sources;  // more than one: their HEX files merged into one
    bool binary = false;          // the whole flash as a binary file, erased bytes 0xFF
    std::vector<KnownFailure> known = {};
};

const Source kHello = {"hello.c", {}};
const Source kBoot = {"boot.c", {"-Wl,--section-start=.text=0x7800"}};

const Build kBuilds[] = {
    {"hello", "atmega328p", "m328p", {kHello}},
    {"dispatch_m328p", "atmega328p", "m328p", {{"dispatch.c", {}}}},
    {"dispatch_m32", "atmega32", "m32", {{"dispatch.c", {}}}},
    {"dispatch_t85", "attiny85", "t85", {{"dispatch.c", {}}}},
    {"dispatch_m2560", "atmega2560", "m2560", {{"dispatch.c", {}}}},
    {"dispatch_m1284p", "atmega1284p", "m1284p", {{"dispatch.c", {}}}},
    {"addresses_m328p", "atmega328p", "m328p", {{"addresses.c", {}}}},
    {"addresses_m2560", "atmega2560", "m2560", {{"addresses.c", {}}}},
    {"addresses_m1284p", "atmega1284p", "m1284p", {{"addresses.c", {}}}},
    {"smooth", "atmega328p", "m328p", {{"smooth.c", {}}}},
    {"virtual", "atmega32u4", "m32u4", {{"virtual.cpp", {"-std=gnu++11"}}}},
    {"far_tables", "atmega2560", "m2560", {{"far_tables.c", {}}}},
    {"trampolines", "atmega2560", "m2560", {{"trampolines.c", {}}}},
    {"tiny_tables", "attiny10", "t10", {{"tiny_tables.c", {}}}},
    {"boot", "atmega328p", "m328p", {kBoot}},
    // Without the start-up files: no vector table, as small bootloaders are built.
    {"boot_without_vectors",
     "atmega328p",
     "m328p",
     {{"boot.c", {"-Wl,--section-start=.text=0x7800", "-nostartfiles"}}}},
    {"hello_and_boot", "atmega328p", "m328p", {kHello, kBoot}},
    {"hello_and_boot_binary", "atmega328p", "m328p", {kHello, kBoot}, true},
};

// The builds of a case and the one file of them all that is listed.
class Firmware {
public:
    explicit Firmware(const Build& build) : dirs_(build.sources.size() + 1) {
        std::string merged;
        for (std::size_t i = 0; i < build.sources.size(); ++i) {
            const Source& s = build.sources[i];
            images.push_back(BuildImage(dirs_[i], std::string(KESTROW_PROGRAMS) + "/" + s.program,
                                        build.mcu, s.flags));
            error += images.back().error;
            merged += WithoutEndRecord(ReadFile(images.back().flash));
        }
        hex = images.size() == 1
                  ? images[0].flash
                  : dirs_.back().Write("merged.hex", merged + HexRecord(0, 0x01, {}));
        file = hex;
        if (build.binary) {
            std::string flash(2 * FindPart(build.part)->flashWords, '\xFF');
            for (const auto& [address, value] : ReadHex(ReadFile(hex)).bytes)
                flash.at(address) = static_cast<char>(value);
            file = dirs_.back().Write("flash.bin", flash);
        }
    }

    std::vector<BuiltImage> images;
    std::string hex;   // the bytes as a HEX file
    std::string file;  // what kestrow lists: the HEX file, or the binary
    std::string error;

private:
    // A HEX file's records before its end record, so that another file's can follow.
    static std::string WithoutEndRecord(const std::string& text) {
        return text.substr(0, text.find(":00000001FF"));
    }

    std::vector<TempDir> dirs_;
};

std::vector<std::string> Options(const Build& build, const Firmware& firmware) {
    std::vector<std::string> options = {"-p", build.part};
    if (build.binary) options.insert(options.end(), {"-i", "binary"});
    options.push_back(firmware.file);
    return options;
}

RunResult List(const Build& build, const Firmware& firmware) {
    std::vector<std::string> args = {kestrow};
    for (const std::string& option : Options(build, firmware)) args.push_back(option);
    return RunProgram(args);
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : "; ") + item;
    return text;
}

void PrintTo(const Build& build, std::ostream* out) {
    *out << build.name;
}

class GroundTruth : public testing::TestWithParam<Build> {};

TEST_P(GroundTruth, ListingAgreesWithTheElfFiles) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    const Build& build = GetParam();
    const Part& part = *FindPart(build.part);
    const Firmware firmware(build);
    ASSERT_EQ(firmware.error, "");
    const RunResult run = List(build, firmware);
    ASSERT_EQ(run.status, 0) << run.err;
    FlashTruth truth;
    for (const BuiltImage& image : firmware.images)
        AddElfTruth(image.elf, image.flash, build.mcu, part, truth);
    ASSERT_FALSE(truth.functions.empty());
    const Judgement judged = Judge(truth, ListedLines(run.out));
    std::printf("%s: %s\n", build.name, judged.figures.c_str());
    for (int check = 0; check < kChecks; ++check) {
        const std::string faults = Joined(judged.faults[check]);
        const KnownFailure* known = nullptr;
        for (const KnownFailure& k : build.known)
            if (k.check == check) known = &k;
        if (known) {
            std::printf("%s: known failure, %s (%s): %s\n", build.name, kCheckFailed[check],
                        known->reason, faults.c_str());
            EXPECT_NE(faults, "") << build.name << " passes now: " << kCheckFailed[check];
        } else {
            EXPECT_EQ(faults, "") << build.name << ": " << kCheckFailed[check];
        }
    }
    // Both assemblers give back the image; the binary is compared with the
    // HEX file it was made of, erased bytes being bytes not given.
    std::vector<std::string> options = Options(build, firmware);
    options.insert(options.begin(), "-r");
    const std::uint32_t flashBytes = 2 * part.flashWords;
    ExpectGnuRoundTrip(build.mcu, firmware.hex, options, flashBytes);
    if (!part.avraKnows) return;
    REQUIRE_TOOL(avra, "avra");
    ExpectRoundTrip(avra, firmware.hex, options, flashBytes);
}

INSTANTIATE_TEST_SUITE_P(Builds, GroundTruth, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<Build>& param) {
                             return std::string(param.param.name);
                         });

// The ATmega328P's vectors as its datasheet names them.
const char* const kVectors328p[] = {
    "RESET",        "INT0",         "INT1",         "PCINT0",       "PCINT1",      "PCINT2",
    "WDT",          "TIMER2_COMPA", "TIMER2_COMPB", "TIMER2_OVF",   "TIMER1_CAPT", "TIMER1_COMPA",
    "TIMER1_COMPB", "TIMER1_OVF",   "TIMER0_COMPA", "TIMER0_COMPB", "TIMER0_OVF",  "SPI_STC",
    "USART_RX",     "USART_UDRE",   "USART_TX",     "ADC",          "EE_READY",    "ANALOG_COMP",
    "TWI",          "SPM_READY"};

// An application at word 0 and a bootloader at word 0x3C00, each with its
// vector table, in one HEX file and as the whole flash read back: both tables
// list as jmp lines to their own code, each vector by name.
TEST(GroundTruthBootloader, BothVectorTablesListByName) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    for (const char* name : {"hello_and_boot", "hello_and_boot_binary"}) {
        SCOPED_TRACE(name);
        const Build* build = nullptr;
        for (const Build& b : kBuilds)
            if (std::string(b.name) == name) build = &b;
        ASSERT_NE(build, nullptr);
        const Firmware firmware(*build);
        ASSERT_EQ(firmware.error, "");
        const RunResult run = List(*build, firmware);
        ASSERT_EQ(run.status, 0) << run.err;
        const ListedLines listed(run.out);
        // Where each label stands: a destination may be named after its vector.
        std::map<std::string, unsigned> labels;
        for (const ListedLine& line : listed.lines())
            if (!line.label.empty()) labels[line.label] = line.word;
        const struct {
            const char* program;
            unsigned start, end;  // word addresses
        } tables[] = {{"application", 0, 0x3C00}, {"bootloader", 0x3C00, 0x4000}};
        for (const auto& table : tables) {
            for (unsigned slot = 0; slot < std::size(kVectors328p); ++slot) {
                SCOPED_TRACE(std::string(table.program) + " vector " + kVectors328p[slot]);
                const ListedLine* line = listed.At(table.start + 2 * slot);
                ASSERT_NE(line, nullptr) << run.out;
                EXPECT_EQ(line->mnemonic, "jmp") << line->text;
                EXPECT_EQ(line->vector, kVectors328p[slot]) << line->text;
                const auto label = labels.find(line->operands);
                ASSERT_NE(label, labels.end()) << line->text;
                const unsigned destination = label->second;
                EXPECT_GE(destination, table.start) << line->text;
                EXPECT_LT(destination, table.end) << line->text;
            }
        }
    }
}

}  // namespace
