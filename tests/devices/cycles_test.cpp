// --cycles: each instruction's cycles on the part's core and the flags it changes,
// checked against the facts file and against the counts the manual gives.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "listing_support.h"
#include "support.h"
#include "timing_oracle.h"

using namespace test_support;
using namespace timing_oracle;

namespace {

const std::string kestrow = KESTROW_BINARY;

// The listing of the words for the part, through the program.
std::string Listing(const std::vector<std::uint16_t>& words, const std::string& part,
                    std::vector<std::string> options) {
    TempDir dir;
    options.insert(options.begin(), kestrow);
    options.insert(options.end(), {"-p", part, dir.Write("a.hex", HexFile(Bytes(words)))});
    const RunResult run = RunProgram(options);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

struct Case {
    const char* part;
    Situation situation;
    std::vector<std::uint16_t> words;  // the instruction, then the one a skip skips
    const char* expected;              // as the manual's tables give it
};

constexpr Situation mega{kAvrE, false}, megaLacks{kAvrE, false, true}, wide{kAvrE, true};
constexpr Situation xmegaWide{kAvrXm, true}, xmega{kAvrXm, false};
constexpr Situation tiny{kAvrRc, false}, tinyLacks{kAvrRc, false, true};

// clang-format off
const Case kCases[] = {
    // The ATmega328P: classic timing, a 16-bit program counter.
    {"m328p", mega, {0x0C12}, "1 HSVNZC"},                  // add r1, r2
    {"m328p", mega, {0x0F33}, "1 HSVNZC"},                  // lsl r19
    {"m328p", mega, {0x95B7}, "1 SVNZC"},                   // ror XH
    {"m328p", mega, {0x2077}, "1 SVNZ"},                    // tst r7
    {"m328p", mega, {0xFA13}, "1 T"},                       // bst r1, 3
    {"m328p", mega, {0x9C12}, "2 ZC"},                      // mul r1, r2
    {"m328p", mega, {0x03BD}, "2 ZC"},                      // fmulsu r19, r21
    {"m328p", mega, {0x9612}, "2 SVNZC"},                   // adiw r26, 0x02
    {"m328p", mega, {0xF7D9}, "1/2"},                       // brne back
    {"m328p", mega, {0xF038}, "1/2"},                       // brlo on
    {"m328p", mega, {0xFD80, 0xE010}, "1-2"},               // sbrc r24, 0 over ldi
    {"m328p", mega, {0xFF97, 0x940C, 0x0000}, "1-3"},       // sbrs r25, 7 over jmp
    {"m328p", mega, {0x992B, 0x9100, 0x0100}, "1-3"},       // sbic 0x05, 3 over lds
    {"m328p", mega, {0x9B2B, 0x0000}, "1-2"},               // sbis over nop
    {"m328p", mega, {0x1012, 0x940E, 0x0000}, "1-3"},       // cpse r1, r2 over call
    {"m328p", mega, {0x940E, 0x0010}, "4"},                 // call
    {"m328p", mega, {0xD001}, "3"},                         // rcall
    {"m328p", mega, {0x9509}, "3"},                         // icall
    {"m328p", mega, {0x9508}, "4"},                         // ret
    {"m328p", mega, {0x9518}, "4 I"},                       // reti
    {"m328p", mega, {0x940C, 0x0010}, "3"},                 // jmp
    {"m328p", mega, {0xC001}, "2"},                         // rjmp
    {"m328p", mega, {0x9409}, "2"},                         // ijmp
    {"m328p", mega, {0x910C}, "2"},                         // ld r16, X
    {"m328p", mega, {0x911A}, "2"},                         // ld r17, -Y
    {"m328p", mega, {0x8D0D}, "2"},                         // ldd r16, Y+29
    {"m328p", mega, {0x9321}, "2"},                         // st Z+, r18
    {"m328p", mega, {0x9100, 0x0100}, "2"},                 // lds r16, 0x0100
    {"m328p", mega, {0x9310, 0x0101}, "2"},                 // sts 0x0101, r17
    {"m328p", mega, {0x95C8}, "3"},                         // lpm
    {"m328p", mega, {0x9105}, "3"},                         // lpm r16, Z+
    {"m328p", megaLacks, {0x9106}, "n/a"},                  // elpm r16, Z: no RAMPZ
    {"m328p", megaLacks, {0x9519}, "n/a"},                  // eicall
    {"m328p", mega, {0x930F}, "2"},                         // push r16
    {"m328p", mega, {0x911F}, "2"},                         // pop r17
    {"m328p", mega, {0x9A2B}, "2"},                         // sbi 0x05, 3
    {"m328p", mega, {0xBE0F}, "1 ITHSVNZC"},                // out SREG, r0
    {"m328p", mega, {0xB905}, "1"},                         // out 0x05, r16
    {"m328p", mega, {0x9588}, "-"},                         // sleep
    {"m328p", mega, {0x95E8}, "-"},                         // spm
    {"m328p", mega, {0x9478}, "1 I"},                       // sei
    {"m328p", mega, {0x94D8}, "1 H"},                       // clh
    // The ATtiny13 (avr25) has no multiply.
    {"t13", megaLacks, {0x9C12}, "n/a"},                    // mul r1, r2
    // The ATmega2560: a 22-bit program counter, three bytes on the stack.
    {"m2560", wide, {0x940E, 0x0010}, "5"},                 // call
    {"m2560", wide, {0xD001}, "4"},                         // rcall
    {"m2560", wide, {0x9509}, "4"},                         // icall
    {"m2560", wide, {0x9519}, "4"},                         // eicall
    {"m2560", wide, {0x9508}, "5"},                         // ret
    {"m2560", wide, {0x9518}, "5 I"},                       // reti
    {"m2560", wide, {0x9419}, "2"},                         // eijmp
    {"m2560", wide, {0x9106}, "3"},                         // elpm r16, Z
    {"m2560", wide, {0x95D8}, "3"},                         // elpm
    {"m2560", wide, {0xFD80, 0x940E, 0x0000}, "1-3"},       // sbrc over call
    // The ATxmega128A4U: XMEGA timing, 69632 words of flash and so a 22-bit
    // program counter.
    {"x128a4u", xmegaWide, {0x940E, 0x0010}, "4"},          // call
    {"x128a4u", xmegaWide, {0xD001}, "3"},                  // rcall
    {"x128a4u", xmegaWide, {0x9509}, "3"},                  // icall
    {"x128a4u", xmegaWide, {0x9508}, "5"},                  // ret
    {"x128a4u", xmegaWide, {0x911A}, "3"},                  // ld r17, -Y
    {"x128a4u", xmegaWide, {0x910C}, "2"},                  // ld r16, X
    {"x128a4u", xmegaWide, {0x8D0D}, "3"},                  // ldd r16, Y+29
    {"x128a4u", xmegaWide, {0x930C}, "1"},                  // st X, r16
    {"x128a4u", xmegaWide, {0x9302}, "2"},                  // st -Z, r16
    {"x128a4u", xmegaWide, {0x9100, 0x2000}, "3"},          // lds
    {"x128a4u", xmegaWide, {0x930F}, "1"},                  // push
    {"x128a4u", xmegaWide, {0x9A2B}, "1"},                  // sbi
    {"x128a4u", xmegaWide, {0x992B, 0xE010}, "2-3"},        // sbic over ldi
    {"x128a4u", xmegaWide, {0x992B, 0x9100, 0x2000}, "2-4"},  // sbic over lds
    {"x128a4u", xmegaWide, {0xFD80, 0xE010}, "1-2"},        // sbrc over ldi
    {"x128a4u", xmegaWide, {0x943B}, "1/2"},                // des 0x03
    {"x128a4u", xmegaWide, {0x9384}, "1"},                  // xch Z, r24
    {"x128a4u", xmegaWide, {0x9397}, "1"},                  // lat Z, r25
    {"x128a4u", xmegaWide, {0x95F8}, "-"},                  // spm Z+
    // The ATxmega32A4: 18432 words, a 16-bit program counter.
    {"x32a4", xmega, {0x940E, 0x0010}, "3"},                // call
    {"x32a4", xmega, {0xD001}, "2"},                        // rcall
    {"x32a4", xmega, {0x9508}, "4"},                        // ret
    // The ATtiny10: the reduced core.
    {"t10", tiny, {0x910C}, "1/2"},                         // ld r16, X
    {"t10", tiny, {0x9111}, "2/3"},                         // ld r17, Z+
    {"t10", tiny, {0x912A}, "2/3"},                         // ld r18, -Y
    {"t10", tiny, {0x9321}, "1"},                           // st Z+, r18
    {"t10", tiny, {0xA10A}, "2"},                           // lds r16, 0x4A
    {"t10", tiny, {0xA91B}, "1"},                           // sts 0x4B, r17
    {"t10", tiny, {0xD001}, "3"},                           // rcall
    {"t10", tiny, {0x9509}, "3"},                           // icall
    {"t10", tiny, {0x9508}, "6"},                           // ret
    {"t10", tiny, {0x9518}, "6 I"},                         // reti
    {"t10", tiny, {0x910F}, "3"},                           // pop r16
    {"t10", tiny, {0x930F}, "1"},                           // push r16
    {"t10", tiny, {0x982B}, "1"},                           // cbi 0x05, 3
    {"t10", tiny, {0xFD01, 0xE010}, "1-2"},                 // sbrc r16, 1 over ldi
    {"t10", tiny, {0x1312, 0xE010}, "1-2"},                 // cpse r17, r18 over ldi
    {"t10", tiny, {0xF7D9}, "1/2"},                         // brne
    {"t10", tiny, {0x0F11}, "1 HSVNZC"},                    // lsl r17
    {"t10", tinyLacks, {0x9C12}, "n/a"},                    // mul
    {"t10", tinyLacks, {0x95C8}, "n/a"},                    // lpm
    {"t10", tinyLacks, {0x9612}, "n/a"},                    // adiw
    {"t10", tinyLacks, {0x8D0D}, "n/a"},                    // ldd r16, Y+29
    {"t10", tinyLacks, {0x9100, 0x0100}, "n/a"},            // the two-word lds
    {"t10", tinyLacks, {0x940E, 0x0010}, "n/a"},            // call
};
// clang-format on

}  // namespace

// Each case's first line ends in its count and flags, as the manual gives them
// and as the facts file gives them for the part's core.
TEST(Cycles, EachCoreAgainstTheFacts) {
    const std::vector<FactsRow> facts = ReadFacts();
    ASSERT_EQ(facts.size(), 164u);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.part) + " " + c.expected + " word " +
                     std::to_string(c.words[0]));
        const std::vector<TimedLine> lines =
            TimedLines(Listing(c.words, c.part, {"--plain", "--cycles"}));
        ASSERT_GE(lines.size(), 1u);
        const TimedLine& line = lines[0];
        ASSERT_EQ(line.address, 0u);
        EXPECT_EQ(line.timing, c.expected);
        const std::vector<const FactsRow*> rows = RowsFor(facts, line.mnemonic, c.words[0]);
        ASSERT_EQ(rows.size(), 1u) << line.mnemonic;
        Situation s = c.situation;
        if (lines.size() > 1) s.skipped = static_cast<unsigned>(lines[1].words.size());
        EXPECT_EQ(Expected(*rows[0], c.words[0], s), c.expected) << "the facts say otherwise";
    }
}

// The option adds one comment to each instruction line and changes nothing else:
// readable or plain, either syntax, with -r.
TEST(Cycles, OnlyACommentIsAdded) {
    // A vector table, a skip, a call, a table in flash read by lpm, data words.
    const std::vector<std::uint16_t> words = {0x940C, 0x0004, 0x940C, 0x0004, 0xE0E0, 0xE0F0,
                                              0xFD80, 0x940E, 0x000C, 0x9105, 0xCFFF, 0x9C12,
                                              0xBE0F, 0x9508, 0x4241, 0x0043, 0xFFFF, 0x9518};
    for (const auto& options :
         {std::vector<std::string>{}, {"--plain"}, {"-s", "gnu"}, {"-r"}, {"-r", "-s", "gnu"}}) {
        std::string shown;
        for (const std::string& o : options) shown += o + " ";
        SCOPED_TRACE(shown);
        const std::string without = Listing(words, "m328p", options);
        std::vector<std::string> timed = options;
        timed.push_back("--cycles");
        const std::string with = Listing(words, "m328p", timed);
        std::stringstream a(without), b(with);
        std::size_t added = 0;
        for (std::string x, y; std::getline(a, x);) {
            ASSERT_TRUE(std::getline(b, y));
            if (x == y) continue;
            ASSERT_EQ(y.rfind(x + "\t; ", 0), 0u) << y;
            ++added;
        }
        std::string more;
        EXPECT_FALSE(std::getline(b, more)) << more;
        // Every instruction line; the data rows and the erased word have none.
        EXPECT_GE(added, 10u);
        EXPECT_EQ(added, TimedLines(with).size());
    }
}

// The program counter is wider than 16 bits exactly on the parts of avr-gcc's
// architectures with a 3-byte PC (avr6, avrxmega6, avrxmega7): the parts on which
// calls and returns take one cycle more.
TEST(Cycles, TheWidePcPartsAreAvrGccsThreeBytePcParts) {
    const RunResult parts = RunProgram({kestrow, "--list-parts"});
    std::stringstream in(parts.out);
    int wide = 0;
    for (std::string name, id, family; in >> name >> id;) {
        unsigned long words = 0, eeprom = 0, vectors = 0;
        in >> words >> eeprom >> family >> vectors;
        SCOPED_TRACE(name);
        const bool threeBytePc = family == "avr6" || family == "avrxmega6" || family == "avrxmega7";
        EXPECT_EQ(words > 65536, threeBytePc);
        wide += threeBytePc;
    }
    EXPECT_GE(wide, 20);
}

// The option in every option form, by any prefix no other name shares; it takes no value.
TEST(Cycles, TheOptionAndItsForms) {
    TempDir dir;
    // mul r1, r2; ldi r16, 0x20: the AT90S8515 has no multiply, the ATmega161 has.
    const std::string hex = dir.Write("a.hex", HexFile(Bytes({0x9C12, 0xE200})));
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> timings;
    } cases[] = {
        {{"--cycles", hex, "F"}, {"n/a", "1"}},
        {{"--cyc", hex, "M"}, {"2 ZC", "1"}},
        {{hex, "--plain", "-s", "gnu", "--cycles", "-p", "m161"}, {"2 ZC", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), kestrow);
        const RunResult run = RunProgram(args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> timings;
        for (const TimedLine& line : TimedLines(run.out)) timings.push_back(line.timing);
        EXPECT_EQ(timings, c.timings);
    }
    const RunResult valued = RunProgram({kestrow, "--cycles=1", hex, "F"});
    EXPECT_EQ(valued.err.rfind("kestrow: option '--cycles' takes no value\n", 0), 0u);
    EXPECT_EQ(valued.out, "");
}
