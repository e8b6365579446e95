// The edges of the readable listing's rules, on images small enough to read:
// what the register tracking follows (lpm Z+, adiw, movw, RAMPZ; a table the
// code reads begins a labelled row), what is text, when plausible code that
// nothing reaches is code, which lines carry vector names, a data run at the
// image's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "listing_support.h"
#include "support.h"
#include "tiny_images.h"

using namespace test_support;

namespace {

std::string List(const std::string& part, const std::string& hexText) {
    TempDir dir;
    return Listing({"-p", part, dir.Write("image.hex", hexText)});
}

// The line whose comment begins with the word address `address` (four digits).
std::string LineAt(const std::string& listing, unsigned address) {
    char comment[16];
    std::snprintf(comment, sizeof comment, "; %04X", address);
    for (std::size_t at = 0; (at = listing.find(comment, at)) != std::string::npos; ++at) {
        const std::size_t begin = listing.rfind('\n', at) + 1;
        const char after = listing[at + 6];
        if (after == ' ' || after == '\n' || after == '\t')
            return listing.substr(begin, listing.find('\n', at) - begin);
    }
    return "";
}

bool IsData(const std::string& line) {
    return line.find(".db\t") != std::string::npos;
}

// Whether the line at `address` carries a label: the code reads a table there.
bool Labelled(const std::string& listing, unsigned address) {
    char label[16];
    std::snprintf(label, sizeof label, "avr%04X:", address);
    return LineAt(listing, address).rfind(label, 0) == 0;
}

}  // namespace

// Words 10 and 12 of an ATtiny13 are nop words that only the program reads;
// word 11 jumps over 12. Which of them begin a labelled row tells where the
// tracker took Z to point.
TEST(FlowEdges, TheRegisterTrackingFollowsZ) {
    const struct {
        const char* why;
        std::vector<std::uint16_t> code;  // from word 13 on
        bool tenIsRead, twelveIsRead;
    } cases[] = {
        // Z = byte 21 (word 10's high byte); each lpm Z+ moves it on, the fourth
        // reads byte 24, word 12.
        {"lpm Z+ moves Z",
         {Ldi(30, 21), Ldi(31, 0), LpmZ(24, true), LpmZ(24, true), LpmZ(24, true), LpmZ(24, true)},
         true,
         true},
        {"lpm Z does not",
         {Ldi(30, 21), Ldi(31, 0), LpmZ(24, false), LpmZ(24, false), LpmZ(24, false),
          LpmZ(24, false)},
         true,
         false},
        // Z = byte 20 + 4.
        {"adiw adds to Z", {Ldi(30, 20), Ldi(31, 0), Adiw(30, 4), lpm}, false, true},
        // r25:r24 = 24, then copied to Z.
        {"movw copies a pair", {Ldi(24, 24), Ldi(25, 0), Movw(30, 24), lpm}, false, true},
        {"movw of an unknown pair", {Ldi(30, 24), Ldi(31, 0), Movw(30, 26), lpm}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::uint16_t> words = {nop, Rjmp(11, 13), nop};
        words.insert(words.end(), c.code.begin(), c.code.end());
        const unsigned end = 13 + static_cast<unsigned>(c.code.size());
        words.push_back(Rjmp(end, end));
        const std::string listing = List("t13", HexFile(Bytes(Tiny13(11, words))));
        EXPECT_EQ(Labelled(listing, 10), c.tenIsRead) << listing;
        EXPECT_EQ(Labelled(listing, 12), c.twelveIsRead) << listing;
        EXPECT_TRUE(IsData(LineAt(listing, 10)));
        EXPECT_TRUE(IsData(LineAt(listing, 12)));
        EXPECT_FALSE(IsData(LineAt(listing, 11)));
    }
}

// elpm reads at RAMPZ:Z: on an ATmega1284P, with RAMPZ 1 and Z 0x0098, the
// nop at byte 0x10098 (word 0x804C) is a table the code reads and the one at
// byte 0x0098 (word 0x004C, which the program jumps over) is not.
TEST(FlowEdges, ElpmReadsThroughRampz) {
    constexpr unsigned rampz = 0x3B;
    std::vector<std::uint16_t> words = {0x940C, 70};  // jmp 70
    words.resize(70, 0xFFFF);                         // erased vectors
    for (const std::uint16_t w : {Ldi(16, 1), Out(rampz, 16), Ldi(30, 0x98), Ldi(31, 0x00), elpm,
                                  Rjmp(75, 77), nop, std::uint16_t{0x940C}, std::uint16_t{0x804B}})
        words.push_back(w);
    const auto listing = [&] {
        // rjmp to itself at word 0x804B, the nop after it.
        return List("m1284p", HexFile(Bytes(words)) + HexRecord(0, 4, {0x00, 0x01}) +
                                  HexRecord(0x0096, 0, Bytes({0xCFFF, nop})));
    };
    const std::string with = listing();
    EXPECT_TRUE(Labelled(with, 0x804C)) << with;
    EXPECT_FALSE(Labelled(with, 0x004C)) << with;
    // Without the out, RAMPZ is 0: the other way round.
    words[71] = nop;
    const std::string without = listing();
    EXPECT_FALSE(Labelled(without, 0x804C)) << without;
    EXPECT_TRUE(Labelled(without, 0x004C)) << without;
}

// Bytes a program reads, as data rows: text is three printable characters or
// more (two where the code reads), a letter or a digit among them, ended by a
// zero byte; within it the bytes that neither assembler quotes are numbers,
// and so is every byte elsewhere.
TEST(FlowEdges, TextEndsInAZeroByte) {
    const struct {
        std::string bytes;  // six, from word 10 on
        const char* row;
    } cases[] = {
        {std::string("a b~\0\0", 6), "\"a b~\", 0x00, 0x00"},
        {std::string("It's\0\0", 6), "\"It\", 0x27, \"s\", 0x00, 0x00"},
        {std::string("ab\0\0\0\0", 6), "\"ab\", 0x00, 0x00"},  // two where the code reads
        {std::string("\001ab\0\0\0", 6), "0x01, 0x61, 0x62, 0x00, 0x00, 0x00"},  // and not
        {std::string(" ~+\0\0\0", 6), "0x20, 0x7E, 0x2B, 0x00, 0x00, 0x00"},     // no letter
        {std::string("@`@\0\0\0", 6), "0x40, 0x60, 0x40, 0x00, 0x00, 0x00"},     // nor these
        {std::string("zZz\0\0\0", 6), "\"zZz\", 0x00"},  // the row ends with the text
        {std::string("abc\x7F\0\0", 6), "0x61, 0x62, 0x63, 0x7F, 0x00, 0x00"},  // no zero
        {std::string("\x01\x02\x03\x04\x05\x06", 6), "0x01, 0x02, 0x03, 0x04, 0x05, 0x06"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        std::vector<std::uint16_t> words;
        for (std::size_t i = 0; i < c.bytes.size(); i += 2)
            words.push_back(
                static_cast<std::uint16_t>(static_cast<std::uint8_t>(c.bytes[i]) |
                                           static_cast<std::uint8_t>(c.bytes[i + 1]) << 8));
        for (const std::uint16_t w : {Ldi(30, 20), Ldi(31, 0), lpm, Rjmp(16, 16)})
            words.push_back(w);
        const std::string listing = List("t13", HexFile(Bytes(Tiny13(13, words))));
        EXPECT_EQ(LineAt(listing, 10), std::string("avr000A:\t.db\t") + c.row + "\t\t; 000A")
            << listing;
    }
}

// A table whose text begins in the middle of a row gets a row of its own from
// the word where it begins, and the row after the text begins again.
TEST(FlowEdges, TextStandsInARowOfItsOwn) {
    const std::string bytes(
        "\x1F\x01\x02\x03\x04\x05\x06\x07"
        "ef~\0\x08\x09",
        14);
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        words.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                   static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    for (const std::uint16_t w : {Ldi(30, 20), Ldi(31, 0), lpm, Rjmp(20, 20)}) words.push_back(w);
    const std::string listing = List("t13", HexFile(Bytes(Tiny13(17, words))));
    EXPECT_EQ(LineAt(listing, 10),
              "avr000A:\t.db\t0x1F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07\t\t; 000A")
        << listing;
    EXPECT_EQ(LineAt(listing, 14), "\t\t.db\t\"ef~\", 0x00\t\t; 000E") << listing;
    EXPECT_EQ(LineAt(listing, 16), "\t\t.db\t0x08, 0x09\t\t; 0010") << listing;
}

// Objects begin at bytes, rows at words: a string whose zero is the first byte
// of a table the code reads (at byte 25, word 12) is still text, and the zero
// stays on the table's row. A printable tail of a table (after 0x1D) is not.
TEST(FlowEdges, TextEndsInTheZeroOfTheNextTable) {
    const struct {
        const char* why;
        std::uint16_t first;  // the first two bytes
        std::uint8_t read;    // the byte the second read is of
        const char *row10, *row12;
    } cases[] = {
        {"a string, then a table", 0x6261, 25, "\"abcd\"", "0x00, 0x05, 0x06, 0x07"},
        {"only the string is read", 0x6261, 20, "\"abcd\", 0x00, 0x05", nullptr},
        {"the tail of a table", 0x611D, 25, "0x1D, 0x61, 0x63, 0x64", "0x00, 0x05, 0x06, 0x07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The first two bytes, "cd", then 0, 5, 6, 7.
        std::vector<std::uint16_t> words = {c.first, 0x6463, 0x0500, 0x0706};
        for (const std::uint16_t w :
             {Ldi(30, 20), Ldi(31, 0), lpm, Ldi(30, c.read), Ldi(31, 0), lpm, Rjmp(20, 20)})
            words.push_back(w);
        const std::string listing = List("t13", HexFile(Bytes(Tiny13(14, words))));
        EXPECT_EQ(LineAt(listing, 10), std::string("avr000A:\t.db\t") + c.row10 + "\t\t; 000A")
            << listing;
        if (c.row12) {
            EXPECT_EQ(LineAt(listing, 12), std::string("avr000C:\t.db\t") + c.row12 + "\t\t; 000C")
                << listing;
        }
    }
}

// Plausible code that nothing reaches is code unless it holds text: four
// printable characters or more (a tab among them), then a zero byte. Here
// mov r23, ZL twice (bytes "~/~/"), clr r16 (a zero byte) and ret, after the
// vectors, with variants.
TEST(FlowEdges, UnreachedCodeIsDataWhenItHoldsText) {
    const struct {
        const char* why;
        std::uint16_t first, second;
        bool data;
    } cases[] = {
        {"text", 0x2F7E, 0x2F7E, true},
        {"a tab in it", 0x2F09, 0x2F7E, true},
        {"0x7F cuts it", 0x2F7E, 0x2F7F, false},
        {"0x1F cuts it", 0x2F7E, 0x2F1F, false},
        {"0x1F three before the zero cuts it", 0x1F7E, 0x2F7E, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::vector<std::uint16_t> words = {c.first, c.second, 0x2700, 0x9508, Rjmp(14, 14)};
        const std::string listing = List("t13", HexFile(Bytes(Tiny13(14, words))));
        EXPECT_EQ(IsData(LineAt(listing, 10)), c.data) << listing;
        // One row, or four instructions.
        for (unsigned a = 11; a < 14; ++a) EXPECT_EQ(LineAt(listing, a).empty(), c.data) << a;
    }
}

// The vector names go on the lines of the table, its first and its last, and
// on no line after it; the reset vector's destination is its handler, though
// the others jump there too.
TEST(FlowEdges, VectorNamesFromTheFirstToTheLastVector) {
    std::vector<std::uint16_t> words(10);
    for (unsigned v = 0; v < 10; ++v) words[v] = Rjmp(v, 10);
    words.push_back(nop);
    words.push_back(Rjmp(11, 10));
    const std::string listing = List("t13", HexFile(Bytes(words)));
    EXPECT_EQ(LineAt(listing, 0), "\t\trjmp\tRESET_handler\t\t; 0000 C009\t; RESET");
    EXPECT_EQ(LineAt(listing, 1), "\t\trjmp\tRESET_handler\t\t; 0001 C008\t; INT0");
    EXPECT_EQ(LineAt(listing, 9), "\t\trjmp\tRESET_handler\t\t; 0009 C000\t; ADC");
    EXPECT_EQ(LineAt(listing, 10), "RESET_handler:\tnop\t\t\t\t; 000A 0000");
    EXPECT_EQ(LineAt(listing, 11), "\t\trjmp\tRESET_handler\t\t; 000B CFFE");
}

// A data run at the end of the image whose last word alone is read: the table
// begins a row of its own there.
TEST(FlowEdges, ADataRunEndsWithTheImage) {
    const std::vector<std::uint16_t> words = {Ldi(30, 30), Ldi(31, 0), lpm, Rjmp(13, 13), nop, nop};
    const std::string listing = List("t13", HexFile(Bytes(Tiny13(10, words))));
    EXPECT_EQ(LineAt(listing, 14), "\t\t.db\t0x00, 0x00\t\t; 000E") << listing;
    EXPECT_EQ(LineAt(listing, 15), "avr000F:\t.db\t0x00, 0x00\t\t; 000F") << listing;
}

// Text is looked for in the unreached words alone: plausible code before a
// reached line whose bytes read as text stays code.
TEST(FlowEdges, TextIsLookedForInTheRunAlone) {
    // Words 10 and 11 (mov r23, ZL twice: "~/~/") are reached by nothing; words
    // 12 to 14, reached from the reset vector, read "cd", "ef", 0.
    const std::vector<std::uint16_t> words = {0x2F7E, 0x2F7E, 0x6463, 0x6665, 0x0000, Rjmp(15, 15)};
    const std::string listing = List("t13", HexFile(Bytes(Tiny13(12, words))));
    EXPECT_FALSE(IsData(LineAt(listing, 10))) << listing;
    EXPECT_FALSE(IsData(LineAt(listing, 11))) << listing;
}

// A run of data in rows of eight words at most, each row ending before eight
// blank words or more, which are left out; fewer stay in the rows.
TEST(FlowEdges, DataRowsAndTheStretchesLeftOut) {
    std::vector<std::uint16_t> words = {Ldi(30, 28), Ldi(31, 0), lpm, Rjmp(13, 13)};
    words.resize(words.size() + 20, 0x0101);  // words 14 to 33
    words.resize(words.size() + 8, 0xFFFF);   // 34 to 41, left out
    for (const std::uint16_t w : {0x0101, 0xFFFF, 0x0101}) words.push_back(w);  // 42 to 44
    words.resize(words.size() + 7, 0xFFFF);                                     // 45 to 51
    words.push_back(0x0101);                                                    // 52
    const std::string listing = List("t13", HexFile(Bytes(Tiny13(10, words))));
    const std::string ones = "0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01";
    EXPECT_EQ(LineAt(listing, 14), "avr000E:\t.db\t" + ones + ", " + ones + "\t\t; 000E")
        << listing;
    EXPECT_EQ(LineAt(listing, 22), "\t\t.db\t" + ones + ", " + ones + "\t\t; 0016");
    EXPECT_EQ(LineAt(listing, 30), "\t\t.db\t" + ones + "\t\t; 001E");
    EXPECT_NE(listing.find("; 8 words of erased flash, from word 0022, are left out\n"),
              std::string::npos);
    EXPECT_EQ(LineAt(listing, 42),
              "\t\t.db\t0x01, 0x01, 0xFF, 0xFF, 0x01, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, "
              "0xFF, 0xFF, 0xFF, 0xFF\t\t; 002A");
    EXPECT_EQ(LineAt(listing, 50), "\t\t.db\t0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x01\t\t; 0032");
}

// Erased flash at the end of the image is left out with no .org after it.
TEST(FlowEdges, ErasedFlashAtTheEndNeedsNoOrg) {
    std::vector<std::uint16_t> words = {Rjmp(10, 10)};
    words.resize(words.size() + 12, 0xFFFF);
    const std::string listing = List("t13", HexFile(Bytes(Tiny13(10, words))));
    EXPECT_NE(
        listing.find("; 12 words of erased flash, from word 000B, are left out\n\n\t\t.exit\n"),
        std::string::npos)
        << listing;
}

// A routine called at word 0 follows the header's separator without one of its
// own: no two separators in a row.
TEST(FlowEdges, NoSeparatorAfterTheHeaders) {
    const std::string rule(73, '-');
    const std::vector<std::uint16_t> words = {Rcall(10, 0), Rjmp(11, 11)};
    const std::string listing = List("t13", HexFile(Bytes(Tiny13(10, words))));
    EXPECT_NE(listing.find("\t\t.org 0\n;" + rule + "\n; called from 000A\nsub0000:\trjmp"),
              std::string::npos)
        << listing;
}

namespace {

// Intel HEX of blocks of words, each at its word address, and one end record.
std::string Blocks(const std::vector<std::pair<unsigned, std::vector<std::uint16_t>>>& blocks) {
    const std::string end = HexRecord(0, 0x01, {});
    std::string text;
    for (const auto& [at, words] : blocks) {
        const std::string block = HexFile(Bytes(words), 2 * at);
        text += block.substr(0, block.size() - end.size());
    }
    return text + end;
}

// The vector name in the comment of the line at `address`, or "".
std::string VectorNameAt(const std::string& listing, unsigned address) {
    const std::string line = LineAt(listing, address);
    const std::size_t comment = line.find("\t\t; ");
    const std::size_t name = line.find("\t; ", comment + 4);
    return comment != std::string::npos && name != std::string::npos ? line.substr(name + 3) : "";
}

}  // namespace

// A vector table is one where the image has it: the reset slot jumps, and the
// table runs on while each slot holds an rjmp, a reti or erased words. Only
// its instruction lines carry vector names.
TEST(FlowEdges, VectorNamesOnlyWhereTheImageHasATable) {
    constexpr std::uint16_t erased = 0xFFFF;
    const char* const names[] = {"RESET",    "INT0",       "PCINT0",     "TIM0_OVF", "EE_RDY",
                                 "ANA_COMP", "TIM0_COMPA", "TIM0_COMPB", "WDT",      "ADC"};
    const struct {
        const char* why;
        std::vector<std::uint16_t> slots;  // words 0 to 9
        unsigned named;                    // the slots from 0 on that carry names
    } cases[] = {
        {"rjmp in every slot",
         {Rjmp(0, 10), Rjmp(1, 10), Rjmp(2, 10), Rjmp(3, 10), Rjmp(4, 10), Rjmp(5, 10), Rjmp(6, 10),
          Rjmp(7, 10), Rjmp(8, 10), Rjmp(9, 10)},
         10},
        {"reti and erased slots",
         {Rjmp(0, 10), reti, reti, erased, reti, reti, Rjmp(6, 10), reti, reti, reti},
         10},
        {"a nop ends the table",
         {Rjmp(0, 10), reti, reti, nop, reti, reti, reti, reti, reti, reti},
         3},
        {"the reset slot must jump",
         {reti, reti, reti, reti, reti, reti, reti, reti, reti, reti},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::uint16_t> words = c.slots;
        words.push_back(Rjmp(10, 10));
        const std::string listing = List("t13", HexFile(Bytes(words)));
        for (unsigned v = 0; v < 10; ++v) {
            const bool instruction = !IsData(LineAt(listing, v)) && !LineAt(listing, v).empty();
            EXPECT_EQ(VectorNameAt(listing, v), v < c.named && instruction ? names[v] : "")
                << v << "\n"
                << listing;
        }
    }
    // Two-word slots: jmp, also to a destination above 64 Ki words.
    std::vector<std::uint16_t> words = {0x940C, 0x0072, 0x940D, 0x0072};  // jmp 0x72, jmp 0x10072
    words.resize(0x72, 0xFFFF);
    words.push_back(Rjmp(0x72, 0x72));
    const std::string m2560 =
        List("m2560", Blocks({{0, words}, {0x10072, {Rjmp(0x10072, 0x10072)}}}));
    EXPECT_EQ(VectorNameAt(m2560, 0), "RESET") << m2560;
    EXPECT_EQ(VectorNameAt(m2560, 2), "INT0") << m2560;
}

// Blocks of code begin at word 0, at the first word the file gives, and at a
// boot-section start of the part (ATmega328P: words 0x3800, 0x3C00, 0x3E00 and
// 0x3F00) that follows erased or absent flash. The block here (nop, then an
// rjmp to itself) is too little to pass for code unless the flow starts there.
TEST(FlowEdges, BlocksBeginAtBootSectionStarts) {
    const std::vector<std::uint16_t> app = {Rjmp(0, 0)};
    const std::vector<std::uint16_t> block = {nop, 0xCFFF};
    const struct {
        const char* why;
        unsigned at;
        std::vector<std::uint16_t> before;  // the words just before the block
        bool code;
    } cases[] = {
        {"after absent flash", 0x3C00, {}, true},
        {"after erased flash", 0x3800, {0xFFFF}, true},
        {"the smallest boot section", 0x3F00, {}, true},
        {"after a word that is no blank", 0x3C00, {0x1234}, false},
        {"no boot-section start", 0x3D00, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::uint16_t> words = c.before;
        words.insert(words.end(), block.begin(), block.end());
        const auto from = static_cast<unsigned>(c.at - c.before.size());
        const std::string listing = List("m328p", Blocks({{0, app}, {from, words}}));
        EXPECT_EQ(LineAt(listing, c.at).find("\tnop\t") != std::string::npos, c.code) << listing;
    }
    // A file that leaves word 0 out: its first word begins a block.
    const std::string alone = List("m328p", Blocks({{0x1234, block}}));
    EXPECT_NE(LineAt(alone, 0x1234).find("\tnop\t"), std::string::npos) << alone;
}

// Printable runs without a zero byte are text only when they are long and
// read as words.
TEST(FlowEdges, LongTextWithoutAZeroByte) {
    const struct {
        std::string bytes;  // 26, from word 10 on
        bool text;
    } cases[] = {
        {"The quick brown fox jumps.", true},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", false},           // no blank
        {"!@#$%^&*() !@#$%^&*() !@#$", false},           // few letters
        {"The quick brown fox jump\x01\x02", true},      // 24 are enough
        {"The quick brown fox jum\x01\x02\x03", false},  // 23 are not
        {"abcdefghijklm 123456789012", true},            // half of it letters
        {"abcdefghijkl 1234567890123", false},           // less than half
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        ASSERT_EQ(c.bytes.size(), 26u);
        std::vector<std::uint16_t> words;
        for (std::size_t i = 0; i < c.bytes.size(); i += 2)
            words.push_back(
                static_cast<std::uint16_t>(static_cast<std::uint8_t>(c.bytes[i]) |
                                           static_cast<std::uint8_t>(c.bytes[i + 1]) << 8));
        for (const std::uint16_t w : {Ldi(30, 20), Ldi(31, 0), lpm, Rjmp(26, 26)})
            words.push_back(w);
        const std::string listing = List("t13", HexFile(Bytes(Tiny13(23, words))));
        EXPECT_EQ(LineAt(listing, 10).find('"') != std::string::npos, c.text) << listing;
    }
}

// A string stands whole on one row up to 80 characters, and a row that its
// strings would make longer ends where one of them ends.
TEST(FlowEdges, StringsWholeOnTheirRow) {
    const auto words = [](const std::string& bytes) {
        std::vector<std::uint16_t> w;
        for (std::size_t i = 0; i < bytes.size(); i += 2)
            w.push_back(static_cast<std::uint16_t>(
                static_cast<std::uint8_t>(bytes[i]) |
                (i + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 1]) : 0) << 8));
        return w;
    };
    const std::string sixty(59, 'x');
    const std::string sixStrings = [] {
        std::string s;
        for (char c = 'a'; c < 'a' + 6; ++c) s += std::string(18, c) + '\0';
        return s + '\0';
    }();
    // 59 characters and a zero: one row of 30 words.
    {
        std::vector<std::uint16_t> image = words(sixty + std::string(1, '\0'));
        const unsigned code = 10 + static_cast<unsigned>(image.size());
        for (const std::uint16_t w : {Ldi(30, 20), Ldi(31, 0), lpm}) image.push_back(w);
        image.push_back(Rjmp(code + 3, code + 3));
        const std::string listing = List("t13", HexFile(Bytes(Tiny13(code, image))));
        EXPECT_EQ(LineAt(listing, 10), "avr000A:\t.db\t\"" + sixty + "\", 0x00\t\t; 000A")
            << listing;
    }
    // Six strings of 18 and their zeros, 114 bytes: rows end where a string
    // ends, each at most 80 bytes, and no string is cut.
    {
        std::vector<std::uint16_t> image = words(sixStrings);
        const unsigned code = 10 + static_cast<unsigned>(image.size());
        for (const std::uint16_t w : {Ldi(30, 20), Ldi(31, 0), lpm}) image.push_back(w);
        image.push_back(Rjmp(code + 3, code + 3));
        const std::string listing = List("t13", HexFile(Bytes(Tiny13(code, image))));
        for (char c = 'a'; c < 'a' + 6; ++c)
            EXPECT_NE(listing.find("\"" + std::string(18, c) + "\""), std::string::npos)
                << c << "\n"
                << listing;
    }
}
