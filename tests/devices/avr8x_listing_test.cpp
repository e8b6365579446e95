// Programs for the AVR8X parts, built with avr-gcc for their architectures (it
// knows few of the parts and avr-libc none): listed word by word against
// avr-objdump, every register the program touches and every vector it handles
// by name, its tables in flash as data, its fuses by their names, and the
// listing assembled back to the image.
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "device.h"
#include "listing_support.h"
#include "objdump_agreement.h"
#include "roundtrip/assemble.h"
#include "support.h"
#include "support/avr_gcc.h"

using namespace test_support;

namespace {

const std::string kestrow = KESTROW_BINARY;

// One part of each kind, with its facts from the datasheet: the vectors, their
// size, the numbers of the two the program handles, where SRAM starts, the lock
// bytes and the signature; and where the build puts the table read through the
// mapped flash.
struct Avr8xBuild {
    const char* part;
    const char* arch;
    unsigned vectors, vectorWords, rtcVector, usartVector, sramStart;
    std::string lockBits, signature;
    std::vector<std::string> flags;
    std::string fuseNames;  // the fuse comments the listing ends with
};

const std::string tinyFuses =
    ";\twdtcfg\t0x04\n;\tbodcfg\t0x10\n;\tosccfg\t0x02\n;\tfuse3\t0xFF\n;\ttcd0cfg\t0x00\n"
    ";\tsyscfg0\t0xF6\n;\tsyscfg1\t0x07\n;\tappend\t0x20\n;\tbootend\t0x08\n";

const Avr8xBuild kBuilds[] = {
    // 8 KiB: one-word vectors, rjmp and rcall alone.
    {"t817",
     "avrxmega3",
     26,
     1,
     6,
     22,
     0x3E00,
     "0xC5",
     "0x20,0x93,0x1E",
     {"-mshort-calls"},
     tinyFuses + ";\tlock\t0xC5\n;\tsignature2\t0x20\n;\tsignature1\t0x93\n;\tsignature0\t0x1E\n"},
    {"t1614",
     "avrxmega3",
     31,
     2,
     6,
     27,
     0x3800,
     "0xC5",
     "0x22,0x94,0x1E",
     {},
     tinyFuses + ";\tlock\t0xC5\n;\tsignature2\t0x22\n;\tsignature1\t0x94\n;\tsignature0\t0x1E\n"},
    // The megaAVR 0 shows its flash at 0x4000, where avr-gcc 5.4 does not look for it.
    {"m4809",
     "avrxmega3",
     40,
     2,
     3,
     17,
     0x2800,
     "0xC5",
     "0x51,0x96,0x1E",
     {"-Wl,--defsym,__RODATA_PM_OFFSET__=0x4000"},
     tinyFuses + ";\tlock\t0xC5\n;\tsignature2\t0x51\n;\tsignature1\t0x96\n;\tsignature0\t0x1E\n"},
    // avrxmega4 keeps .rodata in SRAM: the table goes to the last 32 KiB of the
    // flash, which the window at 0x8000 shows after reset.
    {"avr128da48",
     "avrxmega4",
     58,
     2,
     3,
     19,
     0x4000,
     "0x5C,0xC5,0xC5,0x5C",
     "0x08,0x97,0x1E",
     {"-DMAPPED=__attribute__((section(\".mapped\")))", "-Wl,--section-start=.mapped=0x18000"},
     ";\twdtcfg\t0x04\n;\tbodcfg\t0x10\n;\tosccfg\t0x02\n;\tfuse3\t0xFF\n;\ttcd0cfg\t0x00\n"
     ";\tsyscfg0\t0xF6\n;\tsyscfg1\t0x07\n;\tcodesize\t0x20\n;\tbootsize\t0x08\n;\tlock\t0x5C\n"
     ";\tlock1\t0xC5\n;\tlock2\t0xC5\n;\tlock3\t0x5C\n;\tsignature2\t0x08\n;\tsignature1\t0x97\n"
     ";\tsignature0\t0x1E\n"},
};

void PrintTo(const Avr8xBuild& b, std::ostream* out) {
    *out << b.part;
}

BuiltImage Build(const TempDir& dir, const Avr8xBuild& b) {
    // The linker's data addresses are offset by 0x800000.
    char data[32];
    std::snprintf(data, sizeof data, "-Wl,-Tdata,0x%X", 0x800000 + b.sramStart);
    std::vector<std::string> flags = {
        "-nostartfiles",
        std::string(KESTROW_TEST_IMAGES) + "/avr8x_start.S",
        "-DVECTORS=" + std::to_string(b.vectors),
        "-DVECTOR_WORDS=" + std::to_string(b.vectorWords),
        "-DRTC_CNT=" + std::to_string(b.rtcVector),
        "-DUSART0_RXC=" + std::to_string(b.usartVector),
        "-DLOCKBITS=" + b.lockBits,
        "-DSIGNATURE=" + b.signature,
        data,
    };
    flags.insert(flags.end(), b.flags.begin(), b.flags.end());
    return BuildImage(dir, std::string(KESTROW_TEST_IMAGES) + "/avr8x_mix.c", b.arch, flags);
}

RunResult Listing(const std::vector<std::string>& options, const std::string& file) {
    std::vector<std::string> args = {kestrow};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(file);
    return RunProgram(args);
}

// The header's names and their values: "\t\t.equ\tSREG\t=$3F".
std::map<std::string, unsigned> Definitions(const std::string& listing) {
    std::map<std::string, unsigned> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const std::string equ = "\t\t.equ\t";
        const std::size_t value = line.find("\t=$");
        if (line.rfind(equ, 0) == 0 && value != std::string::npos)
            names[line.substr(equ.size(), value - equ.size())] =
                static_cast<unsigned>(std::stoul(line.substr(value + 3), nullptr, 16));
    }
    return names;
}

// The names that lines give in a comment after their words, by word address:
// "; 000C 940C 004D\t; RTC_CNT".
std::map<unsigned, std::string> CommentNames(const std::string& listing) {
    std::map<unsigned, std::string> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t words = line.find("\t; "), name = line.rfind("\t; ");
        if (words != std::string::npos && name != words)
            names[static_cast<unsigned>(std::stoul(line.substr(words + 3), nullptr, 16))] =
                line.substr(name + 3);
    }
    return names;
}

// The operand of each instruction that reaches a register by its address, by
// word address: "sts\tRTC_INTFLAGS, r24" gives RTC_INTFLAGS.
std::map<unsigned, std::string> RegisterOperands(
    const std::map<unsigned, ShownInstruction>& lines) {
    std::map<unsigned, std::string> operands;
    for (const auto& [address, line] : lines) {
        const std::string& m = line.mnemonic;
        const bool first =
            m == "sts" || m == "out" || m == "sbi" || m == "cbi" || m == "sbic" || m == "sbis";
        if (!first && m != "lds" && m != "in") continue;
        const std::size_t comma = line.operands.find(", ");
        operands[address] =
            first ? line.operands.substr(0, comma) : line.operands.substr(comma + 2);
    }
    return operands;
}

// Each test builds the program for its part.
class Avr8xListing : public testing::TestWithParam<Avr8xBuild> {
protected:
    void SetUp() override {
        REQUIRE_TOOL(gcc, "avr-gcc");
        image = Build(dir, GetParam());
        ASSERT_EQ(image.error, "");
    }
    TempDir dir;
    BuiltImage image;
};

}  // namespace

// Word by word what avr-objdump shows; in the readable listing every register
// access by a name whose value is the address the instruction holds, SRAM by
// the name of a variable; each vector the program handles by its name.
TEST_P(Avr8xListing, AgreesWithAvrObjdumpAndNamesWhatItUses) {
    const Avr8xBuild& b = GetParam();
    const RunResult plain = Listing({"--plain", "-p", b.part}, image.flash);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ExpectAgreesWithObjdump(plain.out, image.elf);

    const RunResult run = Listing({"-p", b.part}, image.flash);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto names = Definitions(run.out);
    const auto listed = ListedInstructions(run.out);
    const auto numeric = RegisterOperands(ObjdumpInstructions(image.elf));
    std::map<std::string, unsigned> used;
    for (const auto& [address, name] : RegisterOperands(listed)) {
        SCOPED_TRACE(address);
        const auto number = numeric.find(address);
        ASSERT_NE(number, numeric.end());
        const auto value = static_cast<unsigned>(std::stoul(number->second, nullptr, 16));
        if (value >= b.sramStart) {
            // A variable: "ram3E00", or a byte past its start, "ram3E00+1".
            const std::size_t plus = name.find('+');
            const std::string variable = name.substr(0, plus);
            const unsigned offset = plus == std::string::npos
                                        ? 0
                                        : static_cast<unsigned>(std::stoul(name.substr(plus + 1)));
            EXPECT_EQ(variable.rfind("ram", 0), 0u) << name;
            ASSERT_TRUE(names.count(variable)) << name << " for " << number->second;
            EXPECT_EQ(names.at(variable) + offset, value) << name;
            continue;
        }
        ASSERT_TRUE(names.count(name)) << name << " for " << number->second;
        EXPECT_EQ(names.at(name), value) << name;
        used[name] = value;
    }
    // The registers the program touches, by the datasheets' names.
    for (const char* name :
         {"VPORTA_DIR",        "VPORTA_OUT",    "VPORTA_IN",    "CPU_CCP",      "SREG",
          "CLKCTRL_MCLKCTRLB", "RTC_CTRLA",     "RTC_STATUS",   "RTC_INTCTRL",  "RTC_INTFLAGS",
          "RTC_PERL",          "RTC_PERH",      "PORTA_DIRSET", "PORTA_OUTTGL", "USART0_RXDATAL",
          "USART0_TXDATAL",    "USART0_STATUS", "USART0_CTRLA", "USART0_CTRLB", "USART0_BAUDL",
          "USART0_BAUDH"})
        EXPECT_TRUE(used.count(name)) << name;

    // The vector table: the vectors that lead elsewhere than the unhandled ones,
    // each with its name in the comment ("; 000C 940C 004D\t; RTC_CNT").
    const auto words = ListedInstructions(plain.out);
    std::vector<long> destinations;
    for (unsigned v = 0; v < b.vectors; ++v) {
        const auto line = words.find(v * b.vectorWords);
        ASSERT_NE(line, words.end()) << "vector " << v;
        destinations.push_back(line->second.destination);
    }
    std::map<unsigned, std::string> handled;
    for (const auto& [address, name] : CommentNames(run.out)) {
        const unsigned v = address / b.vectorWords;
        ASSERT_LT(v, b.vectors) << name << " at " << address;
        if (destinations[v] != destinations[1]) handled[v] = name;
    }
    EXPECT_EQ(handled, (std::map<unsigned, std::string>{
                           {0, "RESET"}, {b.rtcVector, "RTC_CNT"}, {b.usartVector, "USART0_RXC"}}));
}

// The table that lpm reads is data, the fuses, lock bits and signature follow by
// their names.
TEST_P(Avr8xListing, TablesAndFuses) {
    const Avr8xBuild& b = GetParam();
    const RunResult run = Listing({"-p", b.part}, image.combined);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("\t.db\t0x00, 0x55, 0xAA, 0xFF\t"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("; no part of the listing that assembles.\n" + b.fuseNames + rule),
              std::string::npos)
        << run.out;
}

// Read with ld through the flash that the data space shows, the table is data
// as one read with lpm is, and the row where the code reads it has its label.
TEST_P(Avr8xListing, ATableReadThroughTheMappedFlashIsData) {
    const Avr8xBuild& b = GetParam();
    const RunResult run = Listing({"-p", b.part}, image.flash);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t row =
        run.out.find("\t.db\t0x03, 0x01, 0x04, 0x01, 0x05, 0x09, 0x02, 0x06, 0x00");
    ASSERT_NE(row, std::string::npos) << run.out;
    EXPECT_EQ(run.out.compare(run.out.rfind('\n', row) + 1, 3, "avr"), 0) << run.out;
}

// avra knows none of these parts; avr-gcc assembles the GNU listing, plain and
// readable, to the very image, for the part's own -mmcu or its architecture.
TEST_P(Avr8xListing, RoundTripThroughAvrGcc) {
    const Avr8xBuild& b = GetParam();
    const RunResult avra = Listing({"-r", "-p", b.part}, image.combined);
    EXPECT_NE(avra.status, 0);
    EXPECT_NE(avra.err.find("avra does not know the"), std::string::npos) << avra.err;
    const Part& part = *FindPart(b.part);
    ExpectGnuRoundTrip(part.gnuMcu, image.combined, {"-r", "-p", b.part, "HEX"},
                       2 * part.flashWords);
    ExpectGnuRoundTrip(part.gnuMcu, image.combined, {"-r", "--plain", "-p", b.part, "HEX"},
                       2 * part.flashWords);
}

INSTANTIATE_TEST_SUITE_P(Parts, Avr8xListing, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<Avr8xBuild>& param) {
                             return std::string(param.param.part);
                         });
