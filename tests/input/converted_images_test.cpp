// The same images as other programs write them: srec_cat's S-records of every
// address size and its binaries, avr-objcopy's S-records of a whole ELF file
// with EEPROM at 0x810000. Each lists as its Intel HEX file does.
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"
#include "support/avr_gcc.h"
#include "support/hex_file.h"

using namespace test_support;

namespace {

const std::string kestrow = KESTROW_BINARY;

RunResult List(const std::string& part, const std::vector<std::string>& options,
               const std::string& file) {
    std::vector<std::string> args = {kestrow, "-p", part};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(file);
    return RunProgram(args);
}

// The kinds of record in a file by their first two characters, in order: "S0 S1 S9 ".
std::string RecordTypes(const std::string& text) {
    std::set<std::string> types;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) types.insert(line.substr(0, 2));
    std::string joined;
    for (const std::string& type : types) joined += type + " ";
    return joined;
}

}  // namespace

TEST(ConvertedImages, SrecCatsSRecordsAndBinariesListAsTheirHexFile) {
    REQUIRE_TOOL(srecCat, "srec_cat");
    const std::vector<std::string> images = {
        std::string(KESTROW_EXAMPLES_DIR) + "/blink.hex",  // with a gap
        std::string(KESTROW_EXAMPLES_DIR) + "/counter.hex",
        std::string(KESTROW_EXAMPLES_DIR) + "/greeting.hex",
        std::string(KESTROW_BENCH_IMAGES) + "/realcode.hex",  // the whole flash
    };
    const struct {
        const char* name;
        std::vector<std::string> output;  // srec_cat's options after -o FILE
        const char* types;                // the records srec_cat writes
    } conversions[] = {
        {"S19", {"-motorola", "-address-length=2"}, "S0 S1 S5 S9 "},
        {"S28", {"-motorola", "-address-length=3"}, "S0 S2 S5 S8 "},
        {"S37", {"-motorola", "-address-length=4"}, "S0 S3 S5 S7 "},
        {"S37 of 250 bytes a record",
         {"-motorola", "-address-length=4", "-output-block-size=250"},
         "S0 S3 S5 S7 "},
    };
    for (const std::string& image : images) {
        SCOPED_TRACE(image);
        TempDir dir;
        // 16 KiB of flash: each image fits, the greeting's EEPROM data too.
        const RunResult hex = List("m161", {}, image);
        ASSERT_EQ(hex.status, 0) << hex.err;
        for (const auto& c : conversions) {
            SCOPED_TRACE(c.name);
            const std::string srec = dir.Path("image.srec");
            std::vector<std::string> convert = {
                srecCat, image, "-intel", "-execution-start-address=0", "-o", srec};
            convert.insert(convert.end(), c.output.begin(), c.output.end());
            const RunResult converted = RunProgram(convert);
            ASSERT_EQ(converted.status, 0) << converted.err;
            EXPECT_EQ(RecordTypes(ReadFile(srec)), c.types);
            for (const auto& options :
                 {std::vector<std::string>{}, std::vector<std::string>{"-i", "srec"}}) {
                const RunResult run = List("m161", options, srec);
                EXPECT_EQ(run.out, hex.out);
                EXPECT_EQ(run.err, "");
                EXPECT_EQ(run.status, 0);
            }
        }
        // A binary has no gaps: erased flash stands in them, as the HEX reader reads them.
        const std::string binary = dir.Path("image.bin");
        const RunResult converted = RunProgram({srecCat, image, "-intel", "-fill", "0xFF", "-over",
                                                image, "-intel", "-o", binary, "-binary"});
        ASSERT_EQ(converted.status, 0) << converted.err;
        const RunResult run = List("m161", {"-i", "binary"}, binary);
        EXPECT_EQ(run.out, hex.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

// avr-objcopy puts the EEPROM section at 0x810000 in S-records as in Intel
// HEX: both become the same data block.
TEST(ConvertedImages, AvrGccSRecordsWithEepromListAsTheirHexFile) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    TempDir dir;
    const BuiltImage image =
        BuildImage(dir, std::string(KESTROW_TEST_IMAGES) + "/table_blink.c", "atmega328p");
    ASSERT_EQ(image.error, "");
    const std::string records = ReadFile(image.srecord);
    ASSERT_NE(records.find("\nS2"), std::string::npos) << "24-bit addresses";
    ASSERT_NE(records.find("\nS20D810000"), std::string::npos) << "EEPROM at 0x810000";

    const RunResult hex = List("m328p", {}, image.combined);
    ASSERT_EQ(hex.status, 0) << hex.err;
    std::vector<std::uint8_t> eeprom;
    for (const auto& [address, byte] : ReadHex(ReadFile(image.eeprom)).bytes) {
        eeprom.resize(address + 1, 0xFF);
        eeprom[address] = byte;
    }
    ASSERT_FALSE(eeprom.empty());
    ASSERT_EQ(DataBytes(hex.out), eeprom);

    const RunResult srec = List("m328p", {}, image.srecord);
    EXPECT_EQ(srec.out, hex.out);
    EXPECT_EQ(srec.err, "");
    EXPECT_EQ(srec.status, 0);
}
