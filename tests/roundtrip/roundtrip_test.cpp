// The listing is assembler source: assembled again with avra it must give back
// the image it was listed from, flash and EEPROM bytes alike. Every example
// does. The limit cases show what avra 1.4.2 refuses in a listing as it
// stands, each next to the nearest image that still assembles:
//   - "unknown" lines: erased 0xFFFF words in a gap (avra knows no such
//     mnemonic);
//   - forms the named device lacks: the AT90S8515 has no movw, mul forms, jmp,
//     call, lpm Rd, spm or break; neither device has eijmp, eicall or elpm;
//   - destinations that wrap around the end of the flash: avra refuses a
//     conditional branch out of its range on both devices, and rjmp and rcall
//     on the ATmega161; on the AT90S8515 it wraps rjmp and rcall itself, so
//     those assemble;
//   - labels that no line defines: a destination inside a two-word
//     instruction or past the last word;
//   - an EEPROM block larger than the 512 bytes of either device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "assemble.h"
#include "listing_support.h"
#include "support.h"

using namespace test_support;

namespace {

std::string Example(const std::string& name) {
    return std::string(KESTROW_EXAMPLES_DIR) + "/" + name;
}

std::string List(const std::string& hexFile, char device, const std::string& listingFile) {
    const RunResult run =
        RunProgram({KESTROW_BINARY, hexFile, std::string(1, device)}, listingFile);
    EXPECT_EQ(run.status, 0) << "kestrow " << hexFile << ": " << run.err;
    return ReadFile(listingFile);
}

// Lists the HEX file and assembles the listing. With `rejection` null the
// result must be the image exactly; otherwise avra must fail with an error
// that contains `rejection`.
void CheckRoundTrip(const std::string& avra, const std::string& hexFile, char device,
                    const char* rejection) {
    if (!rejection) {
        ExpectRoundTrip(avra, hexFile, {"HEX", std::string(1, device)}, FlashBytes(device));
        return;
    }
    TempDir dir;
    const std::string listing = dir.Path("listing.asm");
    ASSERT_FALSE(List(hexFile, device, listing).empty());
    const Assembly assembly = Assemble(avra, listing);
    EXPECT_NE(assembly.status, 0) << assembly.messages;
    EXPECT_NE(assembly.messages.find(rejection), std::string::npos)
        << "no error \"" << rejection << "\" in:\n"
        << assembly.messages;
}

struct ExampleCase {
    const char* name;  // examples/NAME.hex
    char device;
};

// Between them: both devices, call and jmp (ATmega161), rcall, branches both
// ways, lds/sts, lpm in its forms, the four skips, named I/O registers, code
// from avr-gcc and an EEPROM block after a flash filled up to its end.
const ExampleCase kExamples[] = {
    {"counter", 'F'},   // avra source
    {"greeting", 'F'},  // avra source, EEPROM block built with srec_cat
    {"checksum", 'M'},  // avra source
    {"ledsweep", 'M'},  // C, built with avr-gcc
};

// Failure messages name the case rather than dumping its bytes.
void PrintTo(const ExampleCase& example, std::ostream* out) {
    *out << example.name;
}

class ExampleRoundTrip : public testing::TestWithParam<ExampleCase> {};

TEST_P(ExampleRoundTrip, AssemblesToTheSameBytes) {
    REQUIRE_TOOL(avra, "avra");
    CheckRoundTrip(avra, Example(std::string(GetParam().name) + ".hex"), GetParam().device,
                   nullptr);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleRoundTrip, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<ExampleCase>& param) {
                             return std::string(param.param.name);
                         });

// Keeps the examples honest about what the round trip covers.
TEST(Examples, ListTheFormsTheRoundTripIsMeantToCover) {
    TempDir dir;
    std::string all;
    for (const ExampleCase& example : kExamples)
        all += List(Example(std::string(example.name) + ".hex"), example.device,
                    dir.Path(std::string(example.name) + ".asm"));
    // clang-format off
    const char* const covered[] = {
        "\tcall\tsub", "\tjmp\tavr", "\trcall\tsub", "\tlds\t", "\tsts\t",
        "\tlpm\t\t", "\tlpm\tr16, Z+", "\tlpm\tr24, Z\t", "\tmovw\t", "\tmul\t",
        "\tsbrc\t", "\tsbrs\t", "\tsbic\t", "\tsbis\t",
        "PORTB, ", "\tin\tr16, SREG", "\tout\tSPL, ", "EECR, ",
        "\t\t.eseg\n\t\t.org 0x0000\n", "\t.db  0x48,",
    };
    // clang-format on
    for (const char* text : covered) EXPECT_NE(all.find(text), std::string::npos) << text;

    // Conditional branch lines read "\tbrXX\tavrTTTT\t\t; AAAA WWWW" (or "sub" for "avr").
    int forward = 0, backward = 0;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("\tbr");
        char condition[3];
        unsigned target = 0, address = 0;
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "\tbr%2[a-z]\t%*3[a-z]%4x\t\t; %4x", condition, &target,
                        &address) == 3)
            ++(target > address ? forward : backward);
    }
    EXPECT_GT(forward, 0);
    EXPECT_GT(backward, 0);
}

struct Limit {
    const char* name;
    char device;
    const char* example = nullptr;          // examples/EXAMPLE.hex instead of the words below
    std::vector<std::uint16_t> words = {};  // from word 0
    bool fill = false;                      // nop words up to the flash's end
    std::vector<std::uint16_t> last = {};   // the flash's last words (implies fill)
    unsigned eepromBytes = 0;               // after the flash (implies fill)
    const char* rejection = nullptr;        // avra's error, or null: assembles to the same bytes
    bool fits = true;                       // false: too much EEPROM for a round trip
};

std::vector<std::uint8_t> ImageBytes(const Limit& limit) {
    std::vector<std::uint16_t> words = limit.words;
    if (limit.fill || !limit.last.empty() || limit.eepromBytes) {
        words.resize(FlashBytes(limit.device) / 2 - limit.last.size(), 0x0000);
        words.insert(words.end(), limit.last.begin(), limit.last.end());
    }
    std::vector<std::uint8_t> bytes = Bytes(words);
    for (unsigned i = 0; i < limit.eepromBytes; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    return bytes;
}

// clang-format off
const Limit kLimits[] = {
    // blink.hex leaves erased words between its code and its table.
    {.name = "ErasedGap", .device = 'F', .example = "blink", .rejection = "Unknown mnemonic/macro: unknown"},

    {.name = "MovwOnAt90s8515", .device = 'F', .words = {0x01DC}, .rejection = "MOVW instruction is not supported on AT90S8515"},
    {.name = "MulOnAt90s8515", .device = 'F', .words = {0x9F01}, .rejection = "MUL instruction is not supported on AT90S8515"},
    {.name = "MulsOnAt90s8515", .device = 'F', .words = {0x0201}, .rejection = "MULS instruction is not supported on AT90S8515"},
    {.name = "MulsuOnAt90s8515", .device = 'F', .words = {0x0301}, .rejection = "MULSU instruction is not supported on AT90S8515"},
    {.name = "FmulOnAt90s8515", .device = 'F', .words = {0x0309}, .rejection = "FMUL instruction is not supported on AT90S8515"},
    {.name = "FmulsOnAt90s8515", .device = 'F', .words = {0x0381}, .rejection = "FMULS instruction is not supported on AT90S8515"},
    {.name = "FmulsuOnAt90s8515", .device = 'F', .words = {0x0389}, .rejection = "FMULSU instruction is not supported on AT90S8515"},
    {.name = "JmpOnAt90s8515", .device = 'F', .words = {0x940C, 0x0000}, .rejection = "JMP instruction is not supported on AT90S8515"},
    {.name = "CallOnAt90s8515", .device = 'F', .words = {0x940E, 0x0000}, .rejection = "CALL instruction is not supported on AT90S8515"},
    {.name = "LpmZOnAt90s8515", .device = 'F', .words = {0x9104}, .rejection = "LPM instruction is not supported on AT90S8515"},
    {.name = "LpmZPlusOnAt90s8515", .device = 'F', .words = {0x9105}, .rejection = "LPM instruction is not supported on AT90S8515"},
    {.name = "SpmOnAt90s8515", .device = 'F', .words = {0x95E8}, .rejection = "SPM instruction is not supported on AT90S8515"},
    {.name = "BreakOnAt90s8515", .device = 'F', .words = {0x9598}, .rejection = "BREAK instruction is not supported on AT90S8515"},
    // The same forms all assemble for the ATmega161.
    {.name = "EnhancedFormsOnAtmega161", .device = 'M', .words = {0x01DC, 0x9F01, 0x0201, 0x0301, 0x0309, 0x0381, 0x0389, 0x940C, 0x0000, 0x940E, 0x0000, 0x9104, 0x9105, 0x95E8, 0x9598}},

    {.name = "EijmpOnAt90s8515", .device = 'F', .words = {0x9419}, .rejection = "EIJMP instruction is not supported on AT90S8515"},
    {.name = "EicallOnAt90s8515", .device = 'F', .words = {0x9519}, .rejection = "EICALL instruction is not supported on AT90S8515"},
    {.name = "ElpmOnAt90s8515", .device = 'F', .words = {0x95D8}, .rejection = "ELPM instruction is not supported on AT90S8515"},
    {.name = "ElpmZOnAt90s8515", .device = 'F', .words = {0x9106}, .rejection = "ELPM instruction is not supported on AT90S8515"},
    {.name = "ElpmZPlusOnAt90s8515", .device = 'F', .words = {0x9107}, .rejection = "ELPM instruction is not supported on AT90S8515"},
    {.name = "EijmpOnAtmega161", .device = 'M', .words = {0x9419}, .rejection = "EIJMP instruction is not supported on ATmega161"},
    {.name = "EicallOnAtmega161", .device = 'M', .words = {0x9519}, .rejection = "EICALL instruction is not supported on ATmega161"},
    {.name = "ElpmOnAtmega161", .device = 'M', .words = {0x95D8}, .rejection = "ELPM instruction is not supported on ATmega161"},
    {.name = "ElpmZOnAtmega161", .device = 'M', .words = {0x9106}, .rejection = "ELPM instruction is not supported on ATmega161"},
    {.name = "ElpmZPlusOnAtmega161", .device = 'M', .words = {0x9107}, .rejection = "ELPM instruction is not supported on ATmega161"},

    // brne at word 0 back to the flash's last word; rjmp at word 0 to the last
    // word and rcall at the last word on to word 0.
    {.name = "BranchWrapsOnAt90s8515", .device = 'F', .words = {0xF7F1}, .fill = true, .rejection = "Branch out of range"},
    {.name = "BranchWrapsOnAtmega161", .device = 'M', .words = {0xF7F1}, .fill = true, .rejection = "Branch out of range"},
    {.name = "RelativeJumpsWrapOnAtmega161", .device = 'M', .words = {0xCFFE}, .last = {0xD000}, .rejection = "Relative address out of range"},
    // avra wraps rjmp and rcall around the 4K words of the AT90S8515 itself.
    {.name = "RelativeJumpsWrapOnAt90s8515", .device = 'F', .words = {0xCFFE}, .last = {0xD000}},

    // lds r16, 0x0060, then rjmp to its second word; rjmp past the last word.
    {.name = "TargetInsideTwoWordInstruction", .device = 'F', .words = {0x9100, 0x0060, 0xCFFE}, .rejection = "Found no label/variable/constant named avr0001"},
    {.name = "TargetPastTheLastWord", .device = 'M', .words = {0x0000, 0xC001}, .rejection = "Found no label/variable/constant named avr0003"},

    // avra's message for a full EEPROM names the first address past it.
    {.name = "EepromOf512BytesOnAt90s8515", .device = 'F', .eepromBytes = 512},
    {.name = "EepromOf513BytesOnAt90s8515", .device = 'F', .eepromBytes = 513, .rejection = "above allowed high address: 0x0200", .fits = false},
    {.name = "EepromOf512BytesOnAtmega161", .device = 'M', .eepromBytes = 512},
    {.name = "EepromOf513BytesOnAtmega161", .device = 'M', .eepromBytes = 513, .rejection = "above allowed high address: 0x0200", .fits = false},
};
// clang-format on

void PrintTo(const Limit& limit, std::ostream* out) {
    *out << limit.name;
}

class RoundTripLimit : public testing::TestWithParam<Limit> {};

TEST_P(RoundTripLimit, AssemblesOrIsRefusedByAvra) {
    REQUIRE_TOOL(avra, "avra");
    const Limit& limit = GetParam();
    TempDir dir;
    const std::string hexFile = limit.example ? Example(std::string(limit.example) + ".hex")
                                              : dir.Write("image.hex", HexFile(ImageBytes(limit)));
    CheckRoundTrip(avra, hexFile, limit.device, limit.rejection);
}

// Every limit, listed with --round-trip, assembles to the image: the option
// exists for these. An image that cannot fit the part fails before a listing.
TEST_P(RoundTripLimit, AssemblesToTheImageWithTheRoundTripOption) {
    REQUIRE_TOOL(avra, "avra");
    const Limit& limit = GetParam();
    TempDir dir;
    const std::string hexFile = limit.example ? Example(std::string(limit.example) + ".hex")
                                              : dir.Write("image.hex", HexFile(ImageBytes(limit)));
    const std::string device(1, limit.device);
    if (limit.fits) {
        ExpectRoundTrip(avra, hexFile, {"-r", "HEX", device}, FlashBytes(limit.device));
        return;
    }
    const RunResult run = RunProgram({KESTROW_BINARY, "-r", hexFile, device});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "");
    const std::string part = limit.device == 'M' ? "ATmega161" : "AT90S8515";
    const unsigned flash = FlashBytes(limit.device);
    EXPECT_EQ(run.err, "kestrow: warning: the image holds " + std::to_string(flash + 513) +
                           " bytes, more than the " + std::to_string(flash) +
                           " bytes of flash of the " + part +
                           "; check that -p names the part it is for\n"
                           "kestrow: 513 bytes of EEPROM data do not fit the 512 bytes of "
                           "EEPROM of the " +
                           part + "\n");
}

INSTANTIATE_TEST_SUITE_P(Limits, RoundTripLimit, testing::ValuesIn(kLimits),
                         [](const testing::TestParamInfo<Limit>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
