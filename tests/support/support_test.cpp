// The support library itself: the HEX writer against records worked out by hand, the
// reader on sound and faulty text, scratch files, and running a program on this platform.
#include "support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "listing_support.h"

using namespace test_support;

namespace {

// The build supplies the path of a helper program. The tests below expect it to exit with its
// first argument as status, print each further argument in brackets and report on standard error
// how much input it got.
const std::string kEcho = ECHO_BINARY;

}  // namespace

// The checksum is the byte that brings the sum of a record's bytes to a multiple of 0x100. The
// segment record has 02 + 02 + 10 = 0x14, which leaves 0xEC; the end record has just its type 01,
// which leaves 0xFF.
TEST(HexWriter, RecordsCarryTheirChecksum) {
    const struct {
        std::uint16_t address;
        std::uint8_t type;
        std::vector<std::uint8_t> data;
        const char* record;
    } cases[] = {
        // 04 + 12 + 34 + 56 + 78 = 0x118: the checksum is 0x100 - 0x18.
        {0x0000, 0x00, {0x12, 0x34, 0x56, 0x78}, ":0400000012345678E8\n"},
        // 01 + 12 + 34 + AB = 0xF2, both address bytes count.
        {0x1234, 0x00, {0xAB}, ":01123400AB0E\n"},
        // A sum of 0x100 gives 00, not 0x100.
        {0x0000, 0x00, {0xFF}, ":01000000FF00\n"},
        {0x0000, 0x01, {}, ":00000001FF\n"},
        {0x0000, 0x02, {0x10, 0x00}, ":020000021000EC\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(HexRecord(c.address, c.type, c.data), c.record);
    }
}

TEST(HexWriter, FilesHoldSixteenBytesARecordFromTheStartAddress) {
    EXPECT_EQ(HexFile({0x12, 0x34, 0x56, 0x78}), ":0400000012345678E8\n:00000001FF\n");
    EXPECT_EQ(HexFile({}), ":00000001FF\n");
    std::vector<std::uint8_t> bytes;
    // One byte more than a record holds, so the last one, 0xB0, has to go into a second record.
    for (unsigned i = 0; i < 17; ++i) bytes.push_back(static_cast<std::uint8_t>(0xA0 + i));
    const std::string text = HexFile(bytes, 0x0100);
    EXPECT_EQ(text.substr(0, 9), ":10010000");
    // The second record starts at 0x0100 + 0x10 = 0x0110. Its bytes 01 + 01 + 10 + B0 give 0xC2,
    // and 0x100 - 0xC2 = 0x3E.
    EXPECT_EQ(text.substr(text.find('\n') + 1), ":01011000B03E\n:00000001FF\n");
    ByteMap expected;
    for (unsigned i = 0; i < 17; ++i) expected[0x100 + i] = bytes[i];
    const HexRead read = ReadHex(text);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.bytes, expected);
}

TEST(HexWriter, WordsAreLowByteFirst) {
    EXPECT_EQ(Bytes({0x1234, 0xABCD}), (std::vector<std::uint8_t>{0x34, 0x12, 0xCD, 0xAB}));
}

// In the last case the record behind the end record is itself valid (01 + 01 + 66 + 98 = 0x100),
// so just its position keeps 0x66 out of the map.
TEST(HexReader, PlacesDataAtItsFullAddress) {
    const struct {
        const char* why;
        std::string text;
        ByteMap bytes;
    } cases[] = {
        {"segment base 0x1000 * 16",
         ":020000021000EC\n:0100000055AA\n:00000001FF\n",
         {{0x10000, 0x55}}},
        {"linear base 0x0081 << 16",
         ":02000004008179\n:0100000055AA\n:00000001FF\n",
         {{0x810000, 0x55}}},
        {"CR LF, empty lines, a start address record",
         ":0100000055AA\r\n\r\n\n:0400000300001234B3\r\n:00000001FF\r\n",
         {{0x0000, 0x55}}},
        {"nothing after the end record",
         ":0100000055AA\n:00000001FF\n:010001006698\n",
         {{0x0000, 0x55}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const HexRead read = ReadHex(c.text);
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.bytes, c.bytes);
    }
}

TEST(HexReader, NamesTheFirstFaultyLine) {
    const std::string end = ":00000001FF\n";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {":0400000012345678E9\n" + end, "line 1 has a bad checksum"},
        {"0400000012345678E8\n" + end, "line 1 has no colon"},
        {":040000001234567E8\n" + end, "line 1 has an odd number of digits"},
        {":0400000012345G78E8\n" + end, "line 1 has a character that is no hexadecimal digit"},
        {":0500000012345678E7\n" + end, "line 1 has a wrong length"},
        {":0100000055AA\r\n\r\n:01000000FF\n" + end, "line 3 has a wrong length"},
        {":0400000012345678E8\n", "no end record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing just the start lets a message go on with details after the expected words.
        EXPECT_EQ(ReadHex(c.text).error.substr(0, std::string(c.error).size()), c.error);
    }
}

TEST(ScratchFiles, KeepEveryByteAndGoAwayAfterTheTest) {
    // The length is given because the string would otherwise end at the zero byte. A text mode
    // stream on Windows would change the line ends and stop reading at 0x1A.
    const std::string bytes("a\r\nb\x1A\0c\n", 8);
    std::filesystem::path where;
    {
        TempDir dir, other;
        EXPECT_NE(dir.path(), other.path());
        EXPECT_EQ(ReadFile(dir.Write("f.bin", bytes)), bytes);
        EXPECT_EQ(std::filesystem::path(dir.Path("f.bin")).parent_path(), dir.path());
        where = dir.path();
        // Without this check the one after the block would also pass if the directory had never
        // been made.
        EXPECT_TRUE(std::filesystem::is_directory(where));
    }
    EXPECT_FALSE(std::filesystem::exists(where));
}

TEST(ScratchFiles, MemoryStreamReturnsWhatWasWrittenSoFar) {
    MemoryStream stream;
    std::fputs("line\n", stream.get());
    // Reading the text must leave the stream open for writing, since the next call appends to it.
    EXPECT_EQ(stream.Text(), "line\n");
    std::fwrite("\0\x1A\r\n", 1, 4, stream.get());
    EXPECT_EQ(stream.Text(), std::string("line\n\0\x1A\r\n", 9));
}

TEST(RunProgram, PassesEachArgumentAsItIsAndCollectsOutputAndStatus) {
    // Spaces, tabs, quotes, an empty string and backslashes before a quote or at the end are what
    // a Windows command line needs quoted or escaped to arrive unchanged.
    const std::vector<std::string> args = {
        "a b", "", "say \"hi\"", "ends in \\", "two \\\\", "mid\\\"quote", "tab\tx", "C:\\dir\\"};
    std::string expected;
    for (const std::string& a : args) expected += "[" + a + "]\n";
    std::vector<std::string> argv = {kEcho, "3"};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult run = RunProgram(argv);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "0 bytes on standard input\n");
    EXPECT_EQ(run.status, 3);
}

TEST(RunProgram, ExitStatusAsPosixShowsIt) {
    // The first element spells out std::pair so that the type of the list can be deduced. POSIX
    // keeps the low eight bits of an exit status, so -1 becomes 0xFF = 255.
    for (const auto& [code, status] : {std::pair{"0", 0}, {"1", 1}, {"255", 255}, {"-1", 255}}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(RunProgram({kEcho, code}).status, status);
    }
}

TEST(RunProgram, StandardOutputToAGivenFile) {
    TempDir dir;
    const std::string file = dir.Path("listing.txt");
    const RunResult run = RunProgram({kEcho, "0", "x"}, file);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadFile(file), "[x]\n");
    EXPECT_EQ(run.status, 0);
}

TEST(RunProgram, AProgramThatDoesNotExistIsNoSuccess) {
    TempDir dir;
    // The directory is new and empty, so the name cannot exist. The failure has to come back as a
    // status, not as an exception.
    EXPECT_NE(RunProgram({dir.Path(std::string("missing") + kExecutableSuffix)}).status, 0);
}

TEST(FindTool, LooksInEachDirectoryOfTheListInTurn) {
    const std::filesystem::path echo(kEcho);
    // FindTool appends the executable suffix itself, so the stem is passed without it.
    const std::string name = echo.stem().string(), home = echo.parent_path().string();
    TempDir empty, decoy;
    // A file of that name that is no program does not count.
    if (kPosix) decoy.Write(name, "#!/bin/sh\n");
    // The doubled separator makes an empty entry, and the decoy stands before the real directory
    // so that a search that ignored permissions would return the wrong file.
    const std::string list = empty.path().string() + kPathListSeparator + kPathListSeparator +
                             decoy.path().string() + kPathListSeparator + home;
    EXPECT_EQ(std::filesystem::path(FindTool(name, list)), echo);
    EXPECT_EQ(FindTool(name, empty.path().string()), "");
    EXPECT_EQ(FindTool("kestrow-no-such-tool", list), "");
}
