// --cycles on images that avr-gcc builds, for a part of each core: every
// instruction line's count and flags as the facts file gives them.
#include <string>
#include <vector>

#include "listing_support.h"
#include "support.h"
#include "support/avr_gcc.h"
#include "timing_oracle.h"

using namespace test_support;
using namespace timing_oracle;

namespace {

const std::string kestrow = KESTROW_BINARY;

struct Build {
    const char* mcu;
    const char* part;
    // Holds only what is fixed for the part: its core and whether its program counter is wider
    // than 16 bits. The test fills in `skipped` line by line.
    Situation situation;
    std::vector<std::string> flags = {};
};

}  // namespace

TEST(CyclesAvrGcc, EveryLineOfEachCoreAgainstTheFacts) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    const std::vector<FactsRow> facts = ReadFacts();
    const Build builds[] = {
        {"atmega328p", "m328p", {kAvrE, false}},
        {"attiny85", "t85", {kAvrE, false}},
        {"atmega2560", "m2560", {kAvrE, true}, {"-DLARGE_TABLES"}},
        {"atxmega32a4", "x32a4", {kAvrXm, false}},
        {"atxmega128a4u", "x128a4u", {kAvrXm, true}},
        {"attiny10", "t10", {kAvrRc, false}},
    };
    for (const Build& b : builds) {
        SCOPED_TRACE(b.mcu);
        TempDir dir;
        const BuiltImage image =
            BuildImage(dir, std::string(KESTROW_TEST_IMAGES) + "/family_mix.c", b.mcu, b.flags);
        ASSERT_EQ(image.error, "");
        // One image serves both syntaxes, so the choice of syntax must not alter a count or a
        // flag.
        for (const char* syntax : {"avra", "gnu"}) {
            SCOPED_TRACE(syntax);
            const RunResult run =
                RunProgram({kestrow, "--cycles", "-s", syntax, "-p", b.part, image.combined});
            ASSERT_EQ(run.status, 0) << run.err;
            const std::vector<TimedLine> lines = TimedLines(run.out);
            int branches = 0;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const TimedLine& line = lines[i];
                SCOPED_TRACE(line.mnemonic + " at " + std::to_string(line.address));
                ASSERT_FALSE(line.words.empty());
                // The mnemonic alone may not settle the row, so the first word goes in too;
                // exactly one row must match before `rows[0]` is read.
                const std::vector<const FactsRow*> rows =
                    RowsFor(facts, line.mnemonic, line.words[0]);
                ASSERT_EQ(rows.size(), 1u);
                // A fresh copy for each line keeps one line's `skipped` from reaching the next.
                Situation s = b.situation;
                // A skip costs more over a longer instruction: sbrc on the ATmega328P takes 1-2
                // over ldi but 1-3 over the two-word jmp. The last line has no successor and keeps
                // the default.
                if (i + 1 < lines.size())
                    s.skipped = static_cast<unsigned>(lines[i + 1].words.size());
                EXPECT_EQ(line.timing, Expected(*rows[0], line.words[0], s));
                // Branches show as "1/2", while skips use a dash and are not counted. On the
                // ATtiny10 loads such as "2/3" count as well.
                if (line.timing.find('/') != std::string::npos) ++branches;
            }
            // The start-up code and the program's loops.
            EXPECT_GE(lines.size(), 40u);
            EXPECT_GE(branches, 2);
        }
    }
}
