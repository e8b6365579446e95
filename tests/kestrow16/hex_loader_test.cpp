// The fixed-position HEX reader, seen through whole listings: where words land, how many
// words are listed, which records count, DOS text mode, and how a short or odd record
// leaves the reader. The words are chosen to decode to short, plain texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kestrow16_helpers.h"

namespace {

using k16::kEndRecord;
using k16::Listing;
using k16::Nops;
using k16::Record;
using k16::Row;
using k16::Words;

constexpr std::uint16_t kRet = 0x9508;
constexpr std::uint16_t kReti = 0x9518;

std::string Rets(std::uint16_t from, unsigned count, std::uint16_t word, const char* text) {
    std::string lines;
    for (unsigned a = from; a < from + count; a++)
        lines += Row(static_cast<std::uint16_t>(a), text, word);
    return lines;
}

std::string WithCrLf(std::string text) {
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.insert(at, "\r");
    return text;
}

std::string WithCr(std::string text) {
    std::replace(text.begin(), text.end(), '\n', '\r');
    return text;
}

struct LoadCase {
    const char* name;
    std::string hex;
    std::string listing;
};

std::vector<LoadCase> LoadCases() {
    const std::vector<std::uint16_t> eightRets(8, kRet), eightRetis(8, kReti);
    return {
        {"data bytes are little-endian pairs", ":0400000012345678E8\n" + kEndRecord,
         Listing(Row(0, "cpi    r17, 0x42", 0x3412) + Row(1, "andi   r21, 0x86", 0x7856))},
        {"an odd byte address loses its low bit", Record(0x0003, 0x00, {0x08, 0x95}) + kEndRecord,
         Listing(Nops(0, 1) + Row(1, "ret    ", kRet))},
        {"a later record overwrites an earlier one",
         Words(0, {kRet}) + Words(0, {kReti}) + kEndRecord, Listing(Row(0, "reti   ", kReti))},
        {"the length counts loaded words, not words read",
         Words(256, eightRetis) + Words(0, eightRets) + kEndRecord,
         Listing(Rets(0, 8, kRet, "ret    ") + Nops(8, 248) + Rets(256, 8, kReti, "reti   "))},
        {"overlapping records do not lengthen the listing",
         Words(0, {kRet, kRet, kRet, kRet}) + Words(2, {kReti, kReti, kReti, kReti}) + kEndRecord,
         Listing(Rets(0, 2, kRet, "ret    ") + Rets(2, 4, kReti, "reti   "))},
        {"an extended-address record stores nothing and keeps the reader in step",
         Record(0, 0x02, {0x10, 0x00}) + Words(1, {kRet}) + kEndRecord,
         Listing(Nops(0, 1) + Row(1, "ret    ", kRet))},
        {"a start-address record at the end leaves words 0 and 1",
         Words(0, {kRet, kReti}) + Record(0, 0x05, {0x12, 0x34, 0x56, 0x78}) + kEndRecord,
         Listing(Row(0, "ret    ", kRet) + Row(1, "reti   ", kReti))},
        {"a record of another type does not raise the length",
         Record(0x0200, 0x03, {0x12, 0x34, 0x56, 0x78}) + Words(0, {kRet}) + kEndRecord,
         Listing(Row(0, "ret    ", kRet))},
        {"nothing after the end record is read", Words(0, {kRet}) + kEndRecord + Words(1, {kReti}),
         Listing(Row(0, "ret    ", kRet))},
        {"a file without an end record is read to its end", Words(0, {kRet}) + Words(1, {kReti}),
         Listing(Row(0, "ret    ", kRet) + Row(1, "reti   ", kReti))},
        // Count 1 stores no word and skips "FF" and one checksum digit, so the next record
        // follows at once; the FF byte at address 0 is data, not the end.
        {"a one-byte FF record at address 0 does not end the file",
         ":01000000FF0" + Words(0, {kRet}) + kEndRecord, Listing(Row(0, "ret    ", kRet))},
        {"zero-length data records before and after the program leave its length",
         ":0000000000\n:00000100FF\n" + Words(0, {kRet, kReti}) + ":00000100FF\n:0000000000\n" +
             kEndRecord,
         Listing(Row(0, "ret    ", kRet) + Row(1, "reti   ", kReti))},
        // A blank line puts the reader one character behind. Before the end record that
        // does no harm: its ":" falls into the count, and count, address, type 01 and the
        // checksum FF still read as the end record.
        {"a blank line before the end record",
         Words(0, {kRet}) + "\n" + kEndRecord + Words(1, {kReti}),
         Listing(Row(0, "ret    ", kRet))},
        // Between data records it garbles the next one: ":0200020018954F" reads as count 00,
        // address 2000 and type 20, three characters "018" pass as its checksum and line end,
        // and the rest forms a data record of count 54 at byte address F000 (its low byte
        // ":0" from the next line), word 7800. That raises the length past 4096 words, and
        // word 1 is never stored.
        {"a blank line between data records",
         Words(0, {kRet}) + "\n" + Words(1, {kReti}) + kEndRecord,
         Listing(Row(0, "ret    ", kRet) + Nops(1, 4095))},
        // Only checksum FF makes the end record. The check has read the two checksum digits,
        // so the three characters passed over next are the line end and two more.
        {"an end record with another checksum is no end",
         Words(0, {kRet}) + ":00000001FE\n--" + Words(1, {kReti}) + kEndRecord,
         Listing(Row(0, "ret    ", kRet) + Row(1, "reti   ", kReti))},
        {"CR LF line ends read like LF",
         WithCrLf(Words(0, {kRet}) + Words(1, {kReti}) + kEndRecord),
         Listing(Row(0, "ret    ", kRet) + Row(1, "reti   ", kReti))},
        // With the CR gone, each line lacks the character read as its line end, so the ":"
        // of the next record is taken for it. ":0200020018954F" then reads as count 20 at
        // byte address 0020 with type 01: its sixteen words run to the end of the file and
        // none is stored.
        {"lone CR line ends put the reader out of step after the first record",
         WithCr(Words(0, {kRet}) + Words(1, {kReti}) + kEndRecord),
         Listing(Row(0, "ret    ", kRet))},
        {"a carriage return inside a record is dropped", ":02000000\r08\r956F\n" + kEndRecord,
         Listing(Row(0, "ret    ", kRet))},
        {"Ctrl-Z ends the file", Words(0, {kRet}) + "\x1a" + Words(1, {kReti}),
         Listing(Row(0, "ret    ", kRet))},
        {"Ctrl-Z inside a word ends the file before that word",
         ":04000000089518\x1a"
         "95B7\n",
         Listing(Row(0, "ret    ", kRet))},
        {"lower-case digits", ":020000000a955f\n" + kEndRecord,
         Listing(Row(0, "dec    r16", 0x950A))},
        {"a character that is no digit counts as 0", ":0200000008G56F\n" + kEndRecord,
         Listing(Row(0, "cpc    r16, r8", 0x0508))},
        {"a record cut short stores only its complete words", ":04000000089518",
         Listing(Row(0, "ret    ", kRet))},
        {"a record cut short after its type still raises the length", ":02000200",
         Listing(Nops(0, 1))},
        {"a record cut short inside its type counts for nothing", ":0200020", Listing("")},
        {"an empty file lists nothing", "", Listing("")},
        // After the odd record the reader is two characters behind: the next line's ":"
        // falls into the count, its count and address high byte form the address 0x0200,
        // and its address low byte "00" is the type. That record raises the length to word
        // 256; the rest of the file ends inside the following record's head.
        {"an odd byte count puts the reader out of step",
         Record(0, 0x00, {0x08, 0x95, 0x18}) + Words(0, {kRet}),
         Listing(Row(0, "ret    ", kRet) + Nops(1, 255))},
        {"a record past word 7FFF wraps to word 0",
         Record(0xFFFE, 0x00, {0x08, 0x95, 0x18, 0x95}) + kEndRecord,
         Listing(Row(0, "reti   ", kReti) + Nops(1, 4095))},
    };
}

TEST(LoadHex, FixedPositionCases) {
    for (const LoadCase& c : LoadCases()) {
        SCOPED_TRACE(c.name);
        const test_support::RunResult run = k16::ListHex(c.hex);
        EXPECT_EQ(run.out, c.listing);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

TEST(LoadHex, UnreadableInputEndsTheRun) {
    test_support::TempDir dir;
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"no argument", {}},
        {"a missing file", {dir.Path("missing.hex")}},
        {"a directory, which opens but cannot be read", {dir.path().string()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test_support::RunResult run = k16::RunDetached(c.args);
        EXPECT_EQ(run.out, k16::kCannotOpen);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 1);
    }
}

TEST(LoadHex, FurtherArgumentsAreIgnored) {
    test_support::TempDir dir;
    const std::string file = dir.Write("image.hex", Words(0, {kRet}) + kEndRecord);
    const test_support::RunResult run = k16::RunDetached({file, "x", dir.Path("missing.hex")});
    EXPECT_EQ(run.out, Listing(Row(0, "ret    ", kRet)));
    EXPECT_EQ(run.status, 0);
}

TEST(Output, AFullDiskIsAFailure) {
    REQUIRE_POSIX("/dev/full");
    test_support::TempDir dir;
    const std::string file = dir.Write("image.hex", Words(0, {kRet}) + kEndRecord);
    for (const std::string& input : {file, dir.Path("missing.hex")}) {
        SCOPED_TRACE(input);
        const test_support::RunResult run = k16::RunDetached({input}, "/dev/full");
        EXPECT_EQ(run.err, "kestrow16: cannot write standard output\n");
        EXPECT_EQ(run.status, 1);
    }
}

}  // namespace
