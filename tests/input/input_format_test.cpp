// The input formats as a user meets them: chosen by --input-format or by the
// first byte, from a file or standard input, and every fault one message on
// standard error with nothing on standard output.
#include <cstdint>
#include <string>
#include <vector>

#include "image.h"
#include "listing_support.h"
#include "support.h"

using namespace test_support;

namespace {

const std::string kestrow = KESTROW_BINARY;
constexpr int failed = 255;  // -1 as the shell sees it

// ldi r16, 0x20; out 0x05, r16; sbi 0x04, 5; rjmp to itself.
const std::vector<std::uint16_t> program = {0xE200, 0xB905, 0x9A25, 0xCFFF};
// Its bytes as S-records with 16-, 24- and 32-bit addresses, each with a header
// or a count record and its end record (checked with srec_cat).
const std::string programS19 = "S00A00006B657374726F77E6\nS10B000000E205B9259AFFCFC7\nS9030000FC\n";
const std::string programS28 = "S20C00000000E205B9259AFFCFC6\nS5030001FB\nS804000000FB\n";
const std::string programS37 = "S30D0000000000E205B9259AFFCFC5\r\nS70500000000FA\r\n";

std::string Binary(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

RunResult Kestrow(std::vector<std::string> args, const std::string& stdinPath = "") {
    args.insert(args.begin(), kestrow);
    return RunProgram(args, "", Session::kInherited, stdinPath);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(InputFormats, TheSameImageInEveryFormatListsAlike) {
    TempDir dir;
    const RunResult hex = Kestrow({"-p", "m328p", dir.Write("a.hex", HexFile(Bytes(program)))});
    ASSERT_EQ(hex.status, 0) << hex.err;
    ASSERT_NE(hex.out.find("\t\tout\tPORTB, r16\t\t; 0001 B905\n"), std::string::npos) << hex.out;
    const struct {
        std::vector<std::string> options;
        std::string contents;
    } cases[] = {
        {{"-i", "srec"}, programS19},
        {{"--input-format=srec"}, programS28},
        {{"-isrec"}, programS37},
        {{}, programS19},  // recognised by its first byte
        {{}, programS37},
        {{"-i", "binary"}, Binary(Bytes(program))},
        {{"-i", "ihex"}, HexFile(Bytes(program))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents.substr(0, 20));
        std::vector<std::string> args = c.options;
        for (const char* a : {"-p", "m328p"}) args.push_back(a);
        args.push_back(dir.Write("image", c.contents));
        const RunResult run = Kestrow(args);
        EXPECT_EQ(run.out, hex.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

TEST(InputFormats, EachFaultIsOneMessageAndNothingOnStandardOutput) {
    TempDir dir;
    const std::string s = "kestrow: Syntax error in S-record file: ";
    const std::string s1 = "S10500001234B4\n";  // 12 34 at address 0
    const struct {
        const char* why;
        std::vector<std::string> options;  // before -p PART FILE
        std::string contents;
        std::string err;  // FILE stands for the file's name
    } cases[] = {
        {"bad checksum", {}, "S10500001234B5\n", s + "Bad checksum. Line #1\n"},
        {"a byte count too small",
         {},
         s1 + "S10400001234B4\n",
         s + "Record longer than its byte count. Line #2\n"},
        {"a blank among the digits",
         {},
         "S1050000 1234B4\n",
         s + "Characters found which are not allowed. Line #1\n"},
        {"a file cut off in a record",
         {},
         s1 + "S10B000000E205B9",
         s + "Record shorter than its byte count. Line #2\n"},
        {"S4", {"-i", "srec"}, s1 + "S4030000FC\n", s + "Unknown record type. Line #2\n"},
        {"a record count that does not match",
         {},
         s1 + s1 + "S5030001FB\n",
         s + "Record count 1 does not match the 2 data records before it. Line #3\n"},
        {"an address past the memories",
         {},
         s1 + "S30600850000551F\n",
         s + "Address 0x850000 lies beyond the memories (the image 0x0-0xFFFF, EEPROM "
             "0x810000-0x81FFFF, fuses 0x820000-0x82001F, lock bits 0x830000-0x83001F, "
             "signature 0x840000-0x84001F). Line #2\n"},
        {"a binary larger than the flash",
         {"-i", "binary"},
         std::string(1025, '\0'),
         "kestrow: FILE holds 1025 bytes, more than the 1024 bytes of flash of the ATtiny13\n"},
        {"an empty file read as Intel HEX",
         {"-i", "ihex"},
         "",
         "kestrow: FILE holds no flash data\n"},
        {"an empty file read as S-records",
         {"-i", "srec"},
         "",
         "kestrow: FILE holds no flash data\n"},
        {"an empty file read as a binary",
         {"-i", "binary"},
         "",
         "kestrow: FILE holds no flash data\n"},
        {"an empty file recognised as nothing", {}, "", "kestrow: FILE holds no flash data\n"},
        {"S-records without data",
         {},
         "S00A00006B657374726F77E6\nS9030000FC\n",
         "kestrow: FILE holds no flash data\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string file = dir.Write("input", c.contents);
        std::vector<std::string> args = c.options;
        for (const std::string& a : {std::string("-p"), std::string("t13"), file})
            args.push_back(a);
        const RunResult run = Kestrow(args);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, Replaced(c.err, "FILE", file));
        EXPECT_EQ(run.status, failed);
    }
    // Nor can a file that does not open or cannot be read be read as any format.
    for (const std::string& name : {dir.Path("missing"), dir.path().string()}) {
        for (const char* format : {"srec", "binary"}) {
            SCOPED_TRACE(std::string(format) + " " + name);
            const RunResult run = Kestrow({"-i", format, "-p", "t13", name});
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "kestrow: Can't open " + name + "\n");
            EXPECT_EQ(run.status, failed);
        }
    }
}

TEST(InputFormats, StandardInputInEveryFormat) {
    TempDir dir;
    // Words whose bytes are CR LF, Ctrl-Z and NUL: what a text-mode stream would change.
    const std::vector<std::uint8_t> bytes = Bytes({0x0A0D, 0x1A1A, 0x0000, 0x0D0A, 0xCFFF});
    const RunResult hex = Kestrow({"-p", "m328p", dir.Write("a.hex", HexFile(bytes))});
    ASSERT_EQ(hex.status, 0) << hex.err;
    const std::string binary = dir.Write("a.bin", Binary(bytes));
    // 0D 0A 1A 1A 00 00 0A 0D FF CF at address 0.
    const std::string srec = dir.Write("a.srec", "S10D00000D0A1A1A00000A0DFFCFC2\n");
    const struct {
        const char* why;
        std::vector<std::string> options;
        std::string file;
    } cases[] = {
        {"binary", {"-i", "binary"}, binary},
        {"S-records", {"-i", "srec"}, srec},
        {"S-records recognised", {}, srec},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args = c.options;
        for (const char* a : {"-p", "m328p", "-"}) args.push_back(a);
        const RunResult run = Kestrow(args, c.file);
        EXPECT_EQ(run.out, hex.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
    EXPECT_EQ(Kestrow({"-i", "binary", "-p", "m328p", "-"}).err,
              "kestrow: standard input holds no flash data\n");
    const RunResult tooLarge =
        Kestrow({"-i", "binary", "-p", "t13", "-"}, dir.Write("big.bin", std::string(2000, 'x')));
    EXPECT_EQ(tooLarge.err,
              "kestrow: standard input holds 2000 bytes, more than the 1024 bytes of flash of "
              "the ATtiny13\n");
    EXPECT_EQ(tooLarge.out, "");
}

// Without --input-format the first byte decides: S for S-records, anything
// else for the Intel HEX reader, with its messages; a binary is read as one
// only when asked. The historic form reads Intel HEX alone.
TEST(InputFormats, WithoutTheOptionTheFirstByteDecides) {
    TempDir dir;
    const std::string srec = dir.Write("a.srec", programS19);
    const std::string h = "Syntax error in HEX-File: ";
    const struct {
        const char* why;
        std::vector<std::string> args;
        std::string out, err;
    } cases[] = {
        {"a binary is read as Intel HEX",
         {"-p", "m328p", dir.Write("a.bin", Binary(Bytes(program)))},
         "",
         "kestrow: " + h + "No record mark found. Line #1\n"},
        {"S-records read as Intel HEX when asked",
         {"-i", "ihex", "-p", "m328p", srec},
         "",
         "kestrow: " + h + "No record mark found. Line #1\n"},
        {"Intel HEX read as S-records when asked",
         {"-i", "srec", "-p", "m328p", dir.Write("a.hex", HexFile(Bytes(program)))},
         "",
         "kestrow: Syntax error in S-record file: No record mark found. Line #1\n"},
        {"the historic form", {srec, "F"}, h + "No record mark found. Line #1\n", ""},
        {"the historic form for the ATmega161",
         {srec, "M"},
         h + "No record mark found. Line #1\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const RunResult run = Kestrow(c.args);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, failed);
    }
}

// Blank lines do not decide: the first byte after them does, and the reader
// counts them as its own.
TEST(InputFormats, BlankLinesBeforeTheFirstRecordAreCounted) {
    TempDir dir;
    const RunResult plain = Kestrow({"-p", "m328p", dir.Write("a.srec", programS19)});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // The last three: a line end in the last two bytes of the first block that
    // the reader reads, one across its end, and that one with more blocks after.
    for (const std::string& blank :
         {std::string("\n"), std::string("\r\n"), std::string("\n\r\n\n"),
          std::string(16382, '\n') + "\r\n", std::string(16383, '\n') + "\r\n",
          std::string(16383, '\n') + "\r\n" + std::string(40000, '\n')}) {
        SCOPED_TRACE(blank.size());
        const RunResult run = Kestrow({"-p", "m328p", dir.Write("b.srec", blank + programS19)});
        EXPECT_EQ(run.out, plain.out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
    const struct {
        std::string contents, err;
    } faults[] = {
        {"\n\r\nS1050000\n",
         "kestrow: Syntax error in S-record file: "
         "Record shorter than its byte count. Line #3\n"},
        {"\n\n:0100000001FF\n", "kestrow: Syntax error in HEX-File: Bad checksum. Line #3\n"},
        // A carriage return alone ends no line: the S-record line starts with it.
        {"\rS1050000\n", "kestrow: Syntax error in HEX-File: No record mark found. Line #1\n"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.err);
        const RunResult run = Kestrow({"-p", "m328p", dir.Write("c", f.contents)});
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, f.err);
        EXPECT_EQ(run.status, failed);
    }
}

// Offsets after an extended segment address wrap inside the segment's 64 KiB:
// on a part of 256 KiB, bytes at offset 0xFFFE of segment 0x1000 are at
// 0x1FFFE and 0x10000 on.
TEST(InputFormats, SegmentOffsetsWrapInsideTheSegment) {
    TempDir dir;
    const std::string hex = dir.Write(
        "s.hex", HexRecord(0, 2, {0x10, 0x00}) + HexRecord(0xFFFE, 0, {0x11, 0x22, 0x33, 0x44}));
    const RunResult run = Kestrow({"--plain", "-p", "m2560", hex});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("; 8000 4433\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("; FFFF 2211\n"), std::string::npos);
}

// What a reader filled reaches the image only from an input read to its end
// without a fault.
TEST(InputFormats, NothingOfAFaultyInputReachesTheImage) {
    TempDir dir;
    const struct {
        InputFormat format;
        std::string contents;
    } cases[] = {
        // 12 34 at 0, AA BB at EEPROM address 0, then a bad checksum.
        {InputFormat::kSRecord, "S10500001234B4\nS206810000AABB13\nS10500001234B5\n"},
        {InputFormat::kBinary, std::string(8193, '\x12')},  // past the AT90S8515's flash
    };
    for (const auto& c : cases) {
        const Loaded loaded = LoadImage({dir.Write("input", c.contents)}, c.format,
                                        {0x10000, 0x2000, "AT90S8515", true});
        EXPECT_FALSE(loaded.image);
        EXPECT_NE(loaded.message, "");
    }
}
