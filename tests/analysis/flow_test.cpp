// What the flow pass reaches, each way code can be reached, and what the register
// tracking knows across calls, jumps, loads and arithmetic. A witness shows it: three
// instructions (ori, ori, ret) that list as instructions when the flow reaches them
// and as data when it does not, too few to pass for code on their own. Each image is
// for the ATmega328P: jmp to main (word 0x40) at the reset vector, erased words
// elsewhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "listing_support.h"
#include "support.h"

using namespace test_support;

namespace {

const std::string kestrow = KESTROW_BINARY;

constexpr unsigned mainAt = 0x40, witnessAt = 0x100, routineAt = 0x180;

std::uint16_t Ldi(unsigned r, unsigned k) {
    return static_cast<std::uint16_t>(0xE000 | (k & 0xF0) << 4 | (r - 16) << 4 | (k & 0x0F));
}
std::uint16_t Immediate(unsigned base, unsigned r, unsigned k) {
    return static_cast<std::uint16_t>(base | (k & 0xF0) << 4 | (r - 16) << 4 | (k & 0x0F));
}
std::uint16_t Subi(unsigned r, unsigned k) {
    return Immediate(0x5000, r, k);
}
std::uint16_t Sbci(unsigned r, unsigned k) {
    return Immediate(0x4000, r, k);
}
std::uint16_t Cpi(unsigned r, unsigned k) {
    return Immediate(0x3000, r, k);
}
std::uint16_t TwoRegisters(unsigned base, unsigned d, unsigned r) {
    return static_cast<std::uint16_t>(base | (r & 0x10) << 5 | d << 4 | (r & 0x0F));
}
std::uint16_t Mov(unsigned d, unsigned r) {
    return TwoRegisters(0x2C00, d, r);
}
std::uint16_t Mul(unsigned d, unsigned r) {
    return TwoRegisters(0x9C00, d, r);
}
std::uint16_t Movw(unsigned d, unsigned r) {
    return static_cast<std::uint16_t>(0x0100 | d / 2 << 4 | r / 2);
}
std::uint16_t Adiw(unsigned low, unsigned k) {  // low: 24, 26, 28 or 30
    return static_cast<std::uint16_t>(0x9600 | (k & 0x30) << 2 | (low - 24) / 2 << 4 | (k & 0x0F));
}
std::uint16_t Lpm(unsigned r, bool increment) {
    return static_cast<std::uint16_t>(0x9004 | r << 4 | (increment ? 1 : 0));
}
// ld Rd, X+ / -X / Y+ / Z+ and st X+, Rr: the low four bits name the pointer.
std::uint16_t Ld(unsigned r, unsigned mode) {
    return static_cast<std::uint16_t>(0x9000 | r << 4 | mode);
}
std::uint16_t St(unsigned mode, unsigned r) {
    return static_cast<std::uint16_t>(0x9200 | r << 4 | mode);
}
constexpr unsigned xPlus = 0xD, minusX = 0xE, yPlus = 0x9, zPlus = 0x1;
constexpr std::uint16_t ijmp = 0x9409, icall = 0x9509, ret = 0x9508, jmp = 0x940C, call = 0x940E;
constexpr std::uint16_t sbrc0 = 0xFC00;  // sbrc r0, 0
// ori r22, 0x21; ori r22, 0x43; ret.
const std::vector<std::uint16_t> witness = {0x6261, 0x6463, 0x9508};

// The image being built: words by address, erased where nothing is put.
class Image {
public:
    Image() : words_(0x200, 0xFFFF) {
        Put(0, {jmp, mainAt});
        Put(routineAt, {ret});
    }
    void Put(unsigned at, const std::vector<std::uint16_t>& words) {
        if (words_.size() < at + words.size()) words_.resize(at + words.size(), 0xFFFF);
        for (const std::uint16_t w : words) words_[at++] = w;
    }
    void Witness(unsigned at) { Put(at, witness); }
    // Relative destinations from the word at `from`.
    static std::uint16_t Rjmp(unsigned from, unsigned to) {
        return static_cast<std::uint16_t>(0xC000 | ((to - from - 1) & 0x0FFF));
    }
    static std::uint16_t Rcall(unsigned from, unsigned to) {
        return static_cast<std::uint16_t>(0xD000 | ((to - from - 1) & 0x0FFF));
    }
    static std::uint16_t Branch(unsigned base, unsigned from, unsigned to) {
        return static_cast<std::uint16_t>(base | ((to - from - 1) & 0x7F) << 3);
    }
    std::string List(const std::string& part = "m328p") const {
        TempDir dir;
        const RunResult run =
            RunProgram({kestrow, "-p", part, dir.Write("image.hex", HexFile(Bytes(words_)))});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }

private:
    std::vector<std::uint16_t> words_;
};

// Whether the witness at `at` lists as instructions.
bool Reached(const std::string& listing, unsigned at) {
    char line[48];
    std::snprintf(line, sizeof line, "ori\tr22, 0x21\t\t; %04X 6261\n", at);
    return listing.find(line) != std::string::npos;
}

// Main's code, which ends in an ijmp, and the witness at 0x0100.
struct Through {
    const char* why;
    std::vector<std::uint16_t> code;
    bool reached;
    unsigned at = witnessAt;  // the witness
};

void CheckAll(const std::vector<Through>& cases) {
    for (const Through& c : cases) {
        SCOPED_TRACE(c.why);
        Image image;
        std::vector<std::uint16_t> code = c.code;
        // Relative calls in the code are written as rcall 0 and go to the routine.
        for (std::size_t i = 0; i < code.size(); ++i) {
            if (code[i] == 0xD000)
                code[i] = Image::Rcall(mainAt + static_cast<unsigned>(i), routineAt);
        }
        code.push_back(ijmp);
        image.Put(mainAt, code);
        image.Witness(c.at);
        const std::string listing = image.List();
        EXPECT_EQ(Reached(listing, c.at), c.reached) << listing;
    }
}

constexpr std::uint16_t rcallRoutine = 0xD000;
const std::uint16_t zLow = Ldi(30, witnessAt & 0xFF), zHigh = Ldi(31, witnessAt >> 8);

}  // namespace

TEST(FlowPass, EachWayOfReachingCode) {
    const struct {
        const char* why;
        unsigned at;  // where the code that leads to the witness stands
        std::vector<std::uint16_t> code;
        unsigned witness;
        bool reached;
    } cases[] = {
        {"nothing", 0xF0, {Image::Rjmp(0xF0, 0xF0)}, witnessAt, false},
        {"rjmp", 0xF0, {Image::Rjmp(0xF0, witnessAt)}, witnessAt, true},
        {"jmp", 0xF0, {jmp, witnessAt}, witnessAt, true},
        {"a branch taken",
         0xF0,
         {Image::Branch(0xF001, 0xF0, witnessAt), Image::Rjmp(0xF1, 0xF1)},
         witnessAt,
         true},
        {"a branch not taken", 0xFF, {Image::Branch(0xF001, 0xFF, 0xFF)}, witnessAt, true},
        {"rcall", 0xF0, {Image::Rcall(0xF0, witnessAt), Image::Rjmp(0xF1, 0xF1)}, witnessAt, true},
        {"the return of a call", 0xFE, {call, routineAt}, witnessAt, true},
        {"the word after a skipped one", 0xFE, {sbrc0, Image::Rjmp(0xFF, 0xFF)}, witnessAt, true},
        {"the word after a skipped two-word one", 0xFD, {sbrc0, jmp, 0x00FE}, witnessAt, true},
        {"ijmp with Z known", 0xF0, {zLow, zHigh, ijmp}, witnessAt, true},
        {"icall with Z known",
         0xF0,
         {zLow, zHigh, icall, Image::Rjmp(0xF3, 0xF3)},
         witnessAt,
         true},
        {"ijmp with Z unknown", 0xF0, {ijmp}, witnessAt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Image image;
        image.Put(mainAt, {jmp, static_cast<std::uint16_t>(c.at)});
        image.Put(c.at, c.code);
        image.Witness(c.witness);
        const std::string listing = image.List();
        EXPECT_EQ(Reached(listing, c.witness), c.reached) << listing;
    }
}

// What a call leaves: r18 to r27, r30, r31, r0 and r1 may have changed; r2 to
// r17, r28 and r29 have not. A jump forgets every register, a load the one it
// loads and a pointer that moves. (A pair loaded high byte first is no pointer
// to a routine.)
TEST(FlowPass, RegistersAcrossCallsJumpsAndLoads) {
    CheckAll({
        {"Z set before a call", {zLow, zHigh, rcallRoutine}, false},
        {"ZL set before a call", {zLow, rcallRoutine, zHigh}, false},
        {"ZH set before a call", {zHigh, rcallRoutine, zLow}, false},
        {"Y kept across a call", {Ldi(28, 0x00), Ldi(29, 0x01), rcallRoutine, Movw(30, 28)}, true},
        {"r17:r16 kept across a call",
         {Ldi(17, 0x01), Ldi(16, 0x00), rcallRoutine, Movw(30, 16)},
         true},
        {"X changed by a call", {Ldi(26, 0x00), Ldi(27, 0x01), rcallRoutine, Movw(30, 26)}, false},
        {"r25:r24 changed by a call",
         {Ldi(25, 0x01), Ldi(24, 0x00), rcallRoutine, Movw(30, 24)},
         false},
        {"r19:r18 changed by a call",
         {Ldi(19, 0x01), Ldi(18, 0x00), rcallRoutine, Movw(30, 18)},
         false},
        {"r21:r20 changed by a call",
         {Ldi(21, 0x01), Ldi(20, 0x00), rcallRoutine, Movw(30, 20)},
         false},
        {"r23:r22 changed by a call",
         {Ldi(23, 0x01), Ldi(22, 0x00), rcallRoutine, Movw(30, 22)},
         false},
        {"r0 changed by a call",
         {Ldi(16, 0x00), Mov(0, 16), rcallRoutine, Mov(30, 0), zHigh},
         false},
        {"r1 changed by a call",
         {Ldi(16, 0x01), Mov(1, 16), rcallRoutine, zLow, Mov(31, 1)},
         false},
        {"r0 and r1 changed by a multiply",
         {Ldi(17, 0x01), Ldi(16, 0x00), Movw(0, 16), Mul(20, 21), Movw(30, 0)},
         false},
        {"a jump forgets", {zLow, zHigh, Image::Rjmp(mainAt + 2, mainAt + 3)}, false},
        {"mov copies", {Ldi(16, 0x00), Mov(30, 16), zHigh}, true},
        {"movw copies", {Ldi(25, 0x01), Ldi(24, 0x00), Movw(30, 24)}, true},
        {"ld Z+ moves Z", {zLow, zHigh, Ld(24, zPlus)}, false},
        {"ld X+ leaves Z", {zLow, zHigh, Ld(24, xPlus)}, true},
        {"ld -X leaves Y", {Ldi(28, 0x00), Ldi(29, 0x01), Ld(24, minusX), Movw(30, 28)}, true},
        {"ld Y+ moves Y", {Ldi(28, 0x00), Ldi(29, 0x01), Ld(24, yPlus), Movw(30, 28)}, false},
        {"a load writes its register", {zLow, zHigh, Ld(31, xPlus)}, false},
        {"a store does not", {zLow, zHigh, St(xPlus, 31)}, true},
        {"lpm Z+ moves Z", {zLow, zHigh, Lpm(24, true)}, false},
        {"lpm Z leaves it", {zLow, zHigh, Lpm(24, false)}, true},
        {"lpm loads its register", {zLow, zHigh, Lpm(31, false)}, false},
        {"adiw of another pair forgets it",
         {Ldi(26, 0x00), Ldi(27, 0x01), Adiw(26, 2), Movw(30, 26)},
         false},
    });
}

// A word address loaded into a pair that passes it on (r16 to r25) names a
// routine there, which is code when it is plainly code; the pointers, and the
// high half of a wider constant, name none.
TEST(FlowPass, LdiPairsNameRoutines) {
    const std::uint16_t low = Ldi(24, witnessAt & 0xFF), high = Ldi(25, witnessAt >> 8);
    CheckAll({
        {"r25:r24", {low, high}, true},
        {"loaded high byte first", {high, low}, false},
        {"X", {Ldi(26, witnessAt & 0xFF), Ldi(27, witnessAt >> 8)}, false},
        {"the high half of a long", {Ldi(22, 0x34), Ldi(23, 0x12), low, high}, false},
        {"the low half of a long", {low, high, Ldi(26, 0x34), Ldi(27, 0x12)}, false},
    });
}

// subi and sbci of known values, with the borrow between them.
TEST(FlowPass, SubtractionsOfKnownValues) {
    CheckAll({
        {"0x0211 - 0x0111", {Ldi(30, 0x11), Ldi(31, 0x02), Subi(30, 0x11), Sbci(31, 0x01)}, true},
        // 0x0201 - 0x0002 = 0x01FF: the low byte borrows from the high one.
        {"a borrow", {Ldi(30, 0x01), Ldi(31, 0x02), Subi(30, 0x02), Sbci(31, 0x00)}, true, 0x1FF},
        {"subi alone", {Ldi(30, 0x05), zHigh, Subi(30, 0x05)}, true},
        {"subi of an unknown register", {zHigh, Subi(30, 0x05)}, false},
    });
}

// The code that avr-gcc writes for a switch: a bound (cpi), the index moved into Z
// and offset by the table's address (subi, sbci of its negation), then
// __tablejump2__ (lsl ZL, rol ZH, reading the table), or ijmp into a table of
// rjmp; and a table of handlers read with lpm and called with icall.
TEST(FlowPass, TablesBehindZ) {
    constexpr unsigned table = 0x120, tableJump = 0x170;
    const unsigned negated = 0x10000 - table;
    const std::vector<std::uint16_t> index = {Cpi(24, 3),
                                              Image::Branch(0xF400, mainAt + 1, mainAt + 1),
                                              Mov(30, 24),
                                              Ldi(31, 0),
                                              Subi(30, negated & 0xFF),
                                              Sbci(31, negated >> 8)};
    const unsigned goals[] = {0x130, 0x140, 0x150, 0x160};
    const auto listWith = [&](const std::vector<std::uint16_t>& tableWords,
                              const std::vector<std::uint16_t>& last) {
        Image image;
        std::vector<std::uint16_t> code = index;
        code.insert(code.end(), last.begin(), last.end());
        image.Put(mainAt, code);
        image.Put(tableJump, {0x0FEE, 0x1FFF, Lpm(0, true), Lpm(31, false), Mov(30, 0), ijmp});
        image.Put(table, tableWords);
        for (const unsigned goal : goals) image.Witness(goal);
        return image.List();
    };
    // __tablejump2__ with three entries: the fourth word is no entry.
    {
        SCOPED_TRACE("__tablejump2__");
        const std::string listing = listWith({0x130, 0x140, 0x150, 0x160}, {jmp, tableJump});
        for (int n = 0; n < 3; ++n) EXPECT_TRUE(Reached(listing, goals[n])) << listing;
        EXPECT_FALSE(Reached(listing, goals[3])) << listing;
        // The table carries the label its base is written with.
        EXPECT_NE(listing.find("avr0120:\t.dw\tavr0130\t\t; 0120 0130\n"), std::string::npos)
            << listing;
        EXPECT_NE(listing.find("\tsubi\tZL, low(-(avr0120))\t"), std::string::npos);
        EXPECT_NE(listing.find("\tsbci\tZH, high(-(avr0120))\t"), std::string::npos);
        EXPECT_NE(listing.find("\t\t.dw\tavr0150\t\t; 0122 0150\n"), std::string::npos);
        EXPECT_EQ(listing.find("; 0123 0160"), std::string::npos);
    }
    // ijmp into rjmp words, as many as the bound.
    {
        SCOPED_TRACE("ijmp");
        const std::string listing =
            listWith({Image::Rjmp(table, 0x130), Image::Rjmp(table + 1, 0x140),
                      Image::Rjmp(table + 2, 0x150), Image::Rjmp(table + 3, 0x160)},
                     {ijmp});
        for (int n = 0; n < 3; ++n) EXPECT_TRUE(Reached(listing, goals[n])) << listing;
        EXPECT_FALSE(Reached(listing, goals[3])) << listing;
    }
    // A word read with lpm Z+ and lpm Z into r25:r24 and called: the table runs
    // as long as its words name code, and the routines are called ones.
    {
        SCOPED_TRACE("icall");
        Image image;
        const unsigned bytes = 0x10000 - 2 * table;
        image.Put(mainAt, {Mov(30, 24), Ldi(31, 0), Subi(30, bytes & 0xFF), Sbci(31, bytes >> 8),
                           Lpm(24, true), Lpm(25, false), Movw(30, 24), icall,
                           Image::Rjmp(mainAt + 8, mainAt + 8)});
        image.Put(table, {0x130, 0x140});
        for (const unsigned goal : goals) image.Witness(goal);
        const std::string listing = image.List();
        EXPECT_TRUE(Reached(listing, 0x130)) << listing;
        EXPECT_TRUE(Reached(listing, 0x140)) << listing;
        EXPECT_FALSE(Reached(listing, 0x150)) << listing;
        EXPECT_NE(listing.find("\t\t.dw\tsub0140\t\t; 0121 0140\n"), std::string::npos) << listing;
        EXPECT_NE(listing.find("sub0130:\tori\tr22, 0x21"), std::string::npos);
    }
    // An entry that names a routine reached already is an entry too.
    {
        SCOPED_TRACE("icall of a routine reached already");
        Image image;
        const unsigned bytes = 0x10000 - 2 * table;
        image.Put(mainAt,
                  {Image::Rcall(mainAt, routineAt), Mov(30, 24), Ldi(31, 0), Subi(30, bytes & 0xFF),
                   Sbci(31, bytes >> 8), Lpm(24, true), Lpm(25, false), Movw(30, 24), icall,
                   Image::Rjmp(mainAt + 9, mainAt + 9)});
        image.Put(table, {routineAt, 0x130});
        image.Witness(0x130);
        const std::string listing = image.List();
        EXPECT_TRUE(Reached(listing, 0x130)) << listing;
    }
}

// avr-gcc's copy of the .data initial values on a part that shows its flash in
// the data space (here the ATtiny1614, at 0x8000) reads them with ld Z+: a code
// address among them (a pointer to a function, a vtable) names the routine.
TEST(FlowPass, InitialValuesReadThroughTheDataSpace) {
    constexpr unsigned values = 0x1C0, loop = mainAt + 6, test = mainAt + 8;
    const unsigned z = 0x8000 + 2 * values;
    Image image;
    image.Put(mainAt, {Ldi(17, 0x38), Ldi(26, 0x00), Ldi(27, 0x38), Ldi(30, z & 0xFF),
                       Ldi(31, z >> 8), Image::Rjmp(mainAt + 5, test), Ld(0, zPlus), St(xPlus, 0),
                       Cpi(26, 0x02), TwoRegisters(0x0400, 27, 17),
                       Image::Branch(0xF401, test + 2, loop), Image::Rjmp(test + 3, test + 3)});
    image.Put(values, {witnessAt});
    image.Witness(witnessAt);
    const std::string listing = image.List("t1614");
    EXPECT_TRUE(Reached(listing, witnessAt)) << listing;
}
