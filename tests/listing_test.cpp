// Whole listings of small images: header, labels, separators, sub labels,
// the EEPROM data tail and the footer.
#include <string>
#include <vector>

#include "disassembler.h"
#include "listing_support.h"
#include "support.h"

using namespace test_support;

namespace {

struct Listing {
    bool ok = false;
    std::string text;
};

// Turns raw image bytes into a HEX file, runs the disassembler on it and captures the listing in
// memory. mega selects the ATmega161, false the AT90S8515.
Listing List(const std::vector<std::uint8_t>& bytes, bool mega) {
    TempDir dir;
    MemoryStream out;
    Listing listing;
    {
        // The inner block destroys the disassembler before the text is taken, so the stream has no
        // writer left.
        Disassembler disassembler(mega, out.get());
        listing.ok = disassembler.Run(dir.Write("image.hex", HexFile(bytes)));
    }
    listing.text = out.Text();
    return listing;
}

// Covers word addresses from the first up to but not including the last: Nops(0, 2) lists 0000 and
// 0001, and equal bounds give an empty string.
std::string Nops(unsigned from, unsigned to) {
    std::string text;
    char line[40];
    for (unsigned a = from; a < to; ++a) {
        std::snprintf(line, sizeof line, "\t\tnop\t\t\t\t; %04X 0000\n", a);
        text += line;
    }
    return text;
}

}  // namespace

TEST(Listing, SmallImageOnEachDevice) {
    // A relative jump goes to its address plus one plus a signed offset: 0xC002 at 0 reaches 3,
    // and 0xCFFE at 4 (offset -2) reaches 3 too. 0xC800 holds the lowest offset, -2048.
    const auto bytes = Bytes({0xC002, 0x9508, 0x0000, 0xE0F5, 0xCFFE, 0xC800});
    const std::string common =
        "\t\trjmp\tavr0003\t\t; 0000 C002\n"
        "\t\tret\t\t\t\t; 0001 9508\n" +
        rule +
        "\t\tnop\t\t\t\t; 0002 0000\n"
        "avr0003:\tldi\tZH, 0x05\t\t; 0003 E0F5\n"
        "\t\trjmp\tavr0003\t\t; 0004 CFFE\n";
    // 5 - 2047 wraps to the top of each device's flash.
    EXPECT_EQ(List(bytes, false).text,
              Header(false) + common + "\t\trjmp\tavr0806\t\t; 0005 C800\n" + footer);
    // -2042 modulo 8192 words is 0x1806; modulo 4096 words it is 0x0806.
    EXPECT_EQ(List(bytes, true).text,
              Header(true) + common + "\t\trjmp\tavr1806\t\t; 0005 C800\n" + footer);
}

TEST(Listing, LabelInsideATwoWordInstructionStaysUndefined) {
    // Address 1 is the operand word of the jmp, and 0xCFFE at 2 jumps back to it. Both lines name
    // avr0001, yet no line starts there to carry the label.
    const auto bytes = Bytes({0x940C, 0x0001, 0xCFFE});
    EXPECT_EQ(List(bytes, false).text, Header(false) +
                                           "\t\tjmp\tavr0001\t\t; 0000 940C 0001\n"
                                           "\t\trjmp\tavr0001\t\t; 0002 CFFE\n" +
                                           footer);
}

TEST(Listing, OddImageTakesAZeroHighByteAndAnEmptyImageListsNothing) {
    EXPECT_EQ(List({0x08}, false).text, Header(false) + "\t\tunknown\t\t\t; 0000 0008\n" + footer);
    // A failed run leaves the stream without even a header or footer.
    const Listing empty = List({}, false);
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.text, "");
}

TEST(Listing, CalledRoutinesGetSubLabelsEverywhere) {
    // One call or rcall makes the target's label a sub in each line that refers to it, so the breq
    // at 3 shows sub0005 too. Address 6 is reached by a plain rjmp and keeps avr.
    const auto bytes = Bytes({
        0x940E, 0x0005,  // 0: call 5
        0xD002,          // 2: rcall 5
        0xF009,          // 3: breq 5
        0xC001,          // 4: rjmp 6, reached only by this jump
        0x9508,          // 5: ret
        0xD001,          // 6: rcall 8
        0x9508,          // 7: ret, directly before a routine
        0xCFFF,          // 8: rjmp to itself, the routine's first instruction
        0x940E, 0x1FFF,  // 9: call beyond the AT90S8515's flash: no line defines it
    });
    // A rule follows a ret and precedes a called routine; where the ret at 7 meets the routine at
    // 8, a single rule serves both.
    EXPECT_EQ(List(bytes, false).text, Header(false) +
                                           "\t\tcall\tsub0005\t\t; 0000 940E 0005\n"
                                           "\t\trcall\tsub0005\t\t; 0002 D002\n"
                                           "\t\tbreq\tsub0005\t\t; 0003 F009\n"
                                           "\t\trjmp\tavr0006\t\t; 0004 C001\n" +
                                           rule + "sub0005:\tret\t\t\t\t; 0005 9508\n" + rule +
                                           "avr0006:\trcall\tsub0008\t\t; 0006 D001\n"
                                           "\t\tret\t\t\t\t; 0007 9508\n" +
                                           rule + "sub0008:\trjmp\tsub0008\t\t; 0008 CFFF\n" +
                                           "\t\tcall\tsub1FFF\t\t; 0009 940E 1FFF\n" + footer);
}

// A call to 0x1005 renames its own label only: not avr0005, which shares
// its low digits, nor a label that differs in the first digit.
TEST(Listing, CalledLabelsAboveTheFirstFourKWordsKeepTheirNeighbours) {
    std::vector<std::uint16_t> words(0x1006, 0x0000);
    words[0x0000] = 0xC004;  // rjmp 0x0005
    words[0x0001] = 0x940E;  // call 0x1005
    words[0x0002] = 0x1005;
    words[0x0003] = 0xC001;  // rjmp 0x0005 once more
    // 0x0FFF + 1 + 5 = 0x1005: a jump from below the 4K word boundary to a target above it must
    // take the sub name as well.
    words[0x0FFF] = 0xC005;  // rjmp 0x1005
    const std::string listing = List(Bytes(words), true).text;
    EXPECT_NE(listing.find("\t\trjmp\tavr0005\t\t; 0000 C004\n"), std::string::npos);
    EXPECT_NE(listing.find("\t\tcall\tsub1005\t\t; 0001 940E 1005\n"), std::string::npos);
    EXPECT_NE(listing.find("avr0005:\tnop\t\t\t\t; 0005 0000\n"), std::string::npos);
    EXPECT_NE(listing.find("\t\trjmp\tsub1005\t\t; 0FFF C005\n"), std::string::npos);
    EXPECT_NE(listing.find(rule + "sub1005:\tnop\t\t\t\t; 1005 0000\n"), std::string::npos);
    EXPECT_EQ(listing.find("sub0005"), std::string::npos);
}

TEST(Listing, RoutineAtAddressZeroFollowsTheHeaderRule) {
    // 1 + 1 - 2 = 0, so the first word is a called routine and gets its rule although no code
    // comes before it.
    const auto bytes = Bytes({0x9508, 0xDFFE});  // ret; rcall 0
    EXPECT_EQ(List(bytes, true).text, Header(true) + rule + "sub0000:\tret\t\t\t\t; 0000 9508\n" +
                                          rule + "\t\trcall\tsub0000\t\t; 0001 DFFE\n" + footer);
}

TEST(Listing, BytesBeyondTheFlashBecomeAnEepromBlock) {
    const std::string row16 =
        "\t.db  0xA0,0xA1,0xA2,0xA3,0xA4,0xA5,0xA6,0xA7,0xA8,0xA9,0xAA,0xAB,0xAC,0xAD,0xAE,0xAF\n";
    const auto tail = [](const std::string& block) {
        return rule + "\t\t.eseg\n\t\t.org 0x0000\n" + rule + block + rule;
    };
    // The block appears once the image, rounded up to words, fills the flash: 8191 bytes make 4096
    // words and get the frame, 8190 make 4095 and do not. Rows hold sixteen bytes, so a
    // seventeenth starts a new row.
    const struct {
        const char* why;
        unsigned extra;    // bytes beyond the flash
        unsigned shortBy;  // bytes missing from a full flash
        std::string expectedTail;
    } cases[] = {
        {"two bytes short of a full flash: no block", 0, 2, ""},
        {"one byte short: the frame with an empty run", 0, 1, tail("\n")},
        {"exactly a full flash", 0, 0, tail("\n")},
        {"one full row", 16, 0, tail(row16)},
        {"a row of seventeen", 17, 0, tail(row16 + "\t.db  0xB0\n")},
    };
    for (const bool mega : {false, true}) {
        const unsigned flash = mega ? 16384 : 8192;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.why) + (mega ? " (ATmega161)" : " (AT90S8515)"));
            std::vector<std::uint8_t> bytes(flash + c.extra - c.shortBy, 0x00);
            for (unsigned i = 0; i < c.extra; ++i)
                bytes[flash + i] = static_cast<std::uint8_t>(0xA0 + i);
            // An odd byte counts as a full word, and the cap below keeps EEPROM bytes out of the
            // nops: 8209 bytes give 4105 words but 4096 nops.
            const unsigned words = (static_cast<unsigned>(bytes.size()) + 1) / 2;
            EXPECT_EQ(List(bytes, mega).text,
                      Header(mega) + Nops(0, std::min(words, flash / 2)) + c.expectedTail + footer);
        }
    }
}

TEST(Listing, ReturnBeforeTheEepromBlockGivesTwoRulesTogether) {
    std::vector<std::uint8_t> bytes(8192 + 1, 0x00);
    bytes[8190] = 0x08;  // the last flash word is ret
    bytes[8191] = 0x95;
    bytes[8192] = 0x5A;
    // The ret brings one rule and the block opens with another; they are not merged as they are
    // between a ret and a routine.
    EXPECT_EQ(List(bytes, false).text,
              Header(false) + Nops(0, 4095) + "\t\tret\t\t\t\t; 0FFF 9508\n" + rule + rule +
                  "\t\t.eseg\n\t\t.org 0x0000\n" + rule + "\t.db  0x5A\n" + rule + footer);
}

TEST(Listing, TheSameImageOnTheATmega161ListsItsUpperBytesAsCode) {
    // 8194 bytes are 4097 words, within this device's 8192, so the last two bytes list as word
    // 0x1000 and no .eseg block follows.
    std::vector<std::uint8_t> bytes(8192 + 2, 0x00);
    bytes[8192] = 0x08;
    bytes[8193] = 0x95;
    EXPECT_EQ(List(bytes, true).text,
              Header(true) + Nops(0, 4096) + "\t\tret\t\t\t\t; 1000 9508\n" + footer);
}
