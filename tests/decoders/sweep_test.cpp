// All 65536 words through the registry: every word yields one line, the
// catch-all gets exactly the undefined words, and only the known alias pairs
// accept a word in common.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "decode_support.h"
#include "flow_forms.h"
#include "immediate_forms.h"
#include "register_forms.h"
#include "transfer_forms.h"

namespace {

using decoder_test::Bytes;
using decoder_test::DecodeAt;
using decoder_test::Decoded;
using decoder_test::kAt90s8515Mask;
using decoder_test::kAtmega161Mask;

constexpr std::int32_t kAddress = 0x0ABC;
constexpr std::uint16_t kSecondWord = 0x1234;

// The word at kAddress, followed by kSecondWord.
struct Sweep {
    explicit Sweep(std::uint16_t mask) : decoders(CreateDecoders(mask)) {
        for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
            const std::vector<std::uint8_t> image =
                Bytes({static_cast<std::uint16_t>(w), kSecondWord});
            words.push_back(DecodeAt(decoders, image.data(), kAddress));
        }
    }
    const std::type_info& Form(std::uint16_t w) const {
        return typeid(*decoders[words[w].position]);
    }
    DecoderList decoders;
    std::vector<Decoded> words;
};

const Sweep& SweepFor(std::uint16_t mask) {
    static const Sweep at90s8515(kAt90s8515Mask);
    static const Sweep atmega161(kAtmega161Mask);
    return mask == kAt90s8515Mask ? at90s8515 : atmega161;
}

// jmp and call (1001 010x xxxx 11xx), lds and sts (1001 00xx xxxx 0000).
bool IsTwoWordEncoding(std::uint16_t w) {
    return (w & 0xFE0C) == 0x940C || (w & 0xFC0F) == 0x9000;
}

TEST(Sweep, EveryWordYieldsOneLineWithItsComment) {
    for (const std::uint16_t mask : {kAt90s8515Mask, kAtmega161Mask}) {
        const Sweep& sweep = SweepFor(mask);
        for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
            const Decoded& d = sweep.words[w];
            char comment[32];
            const bool twoWords = IsTwoWordEncoding(static_cast<std::uint16_t>(w));
            if (twoWords) {
                std::snprintf(comment, sizeof comment, "; %04X %04X %04X\n",
                              static_cast<unsigned>(kAddress), w, kSecondWord);
            } else {
                std::snprintf(comment, sizeof comment, "; %04X %04X\n",
                              static_cast<unsigned>(kAddress), w);
            }
            const std::string& line = d.line;
            const std::size_t at = line.find(';');
            ASSERT_TRUE(line.size() > 2 && line[0] == '\t' && at != std::string::npos &&
                        line.substr(at) == comment && line.find('\n') == line.size() - 1)
                << "mask " << mask << ", word " << w << ": " << line;
            ASSERT_EQ(d.addressMoved, twoWords ? 1 : 0) << line;
            ASSERT_EQ(d.pointerMoved, twoWords ? 1 : 0) << line;
        }
    }
}

TEST(Sweep, ExactlyTheUndefinedWordsReachTheCatchAll) {
    for (const std::uint16_t mask : {kAt90s8515Mask, kAtmega161Mask}) {
        const Sweep& sweep = SweepFor(mask);
        int unknown = 0;
        for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
            const bool isUnknown =
                sweep.Form(static_cast<std::uint16_t>(w)) == typeid(UnknownInstruction);
            unknown += isUnknown;
            if (isUnknown) {
                ASSERT_EQ(sweep.words[w].line.rfind("\tunknown\t\t\t; ", 0), 0u)
                    << sweep.words[w].line;
            }
        }
        EXPECT_EQ(unknown, 1699) << "mask " << mask;
    }
}

// Decoding takes the form FirstAcceptingForm names, so that must be the decoder
// the walk in registry order reaches first; and the line the listing renders
// from the form's facts must be the one the decoder object prints.
TEST(Sweep, FirstAcceptingFormIsTheWalksAnswer) {
    const Sweep& sweep = SweepFor(kAtmega161Mask);
    DecodeContext context = HistoricContext();  // the historic names and widths
    context.branchMask = kAtmega161Mask;
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
        const FormId form = FirstAcceptingForm(static_cast<std::uint16_t>(w));
        ASSERT_EQ(static_cast<std::size_t>(form), sweep.words[w].position) << sweep.words[w].line;
        Line line{.address = kAddress};
        line.form = form;
        DescribeLine(line, static_cast<std::uint16_t>(w), kSecondWord, context);
        char text[256];
        const char* end =
            RenderLine(text, line, static_cast<std::uint16_t>(w), kSecondWord, context, nullptr);
        ASSERT_EQ(std::string(text, static_cast<std::size_t>(end - text)), sweep.words[w].line);
        ASSERT_EQ(line.target, sweep.words[w].target) << sweep.words[w].line;
        ASSERT_EQ(line.words, 1u + static_cast<std::uint32_t>(sweep.words[w].addressMoved))
            << sweep.words[w].line;
    }
}

// Only the 18 relative forms depend on the device; their destinations wrap to
// the device's flash, so the smaller one is the larger one cut to 12 bits.
TEST(Sweep, OnlyRelativeFormsDependOnTheDevice) {
    const Sweep& small = SweepFor(kAt90s8515Mask);
    const Sweep& large = SweepFor(kAtmega161Mask);
    int relative = 0;
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
        const Decoded& s = small.words[w];
        const Decoded& l = large.words[w];
        const bool isRelative = (w & 0xF800) == 0xF000 || (w & 0xE000) == 0xC000;
        ASSERT_EQ(s.position, l.position) << "word " << w;
        if (!isRelative) {
            ASSERT_EQ(s.line, l.line);
            ASSERT_EQ(s.target, l.target) << s.line;
            continue;
        }
        ++relative;
        ASSERT_GE(l.target, 0) << l.line;
        ASSERT_LE(l.target, kAtmega161Mask) << l.line;
        ASSERT_EQ(s.target, l.target & kAt90s8515Mask) << s.line << l.line;
    }
    // 16 branches with 7-bit offsets, rjmp and rcall with 12-bit offsets.
    EXPECT_EQ(relative, 16 * 128 + 2 * 4096);
}

// Destinations come from the relative forms and from jmp and call only.
TEST(Sweep, OnlyJumpsBranchesAndCallsHaveTargets) {
    const Sweep& sweep = SweepFor(kAtmega161Mask);
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
        const Decoded& d = sweep.words[w];
        const bool isRelative = (w & 0xF800) == 0xF000 || (w & 0xE000) == 0xC000;
        const bool isFar = (w & 0xFE0C) == 0x940C;
        if (isFar) {
            ASSERT_EQ(d.target, kSecondWord & 0x1FFF) << d.line;
        } else if (!isRelative) {
            ASSERT_EQ(d.target, -1) << d.line;
        }
    }
}

// 1111 0fkk kkkk ksss: bit 10 says "branch if clear", bits 2..0 pick the flag;
// no word of the range prints a generic brbs or brbc.
TEST(Sweep, ConditionalBranchesNameTheirFlag) {
    const char* const ifSet[] = {"brlo", "breq", "brmi", "brvs", "brlt", "brhs", "brts", "brie"};
    const char* const ifClear[] = {"brsh", "brne", "brpl", "brvc", "brge", "brhc", "brtc", "brid"};
    for (const std::uint16_t mask : {kAt90s8515Mask, kAtmega161Mask}) {
        const Sweep& sweep = SweepFor(mask);
        for (std::uint32_t w = 0xF000; w < 0xF800; ++w) {
            const int bits = (w >> 3) & 0x7F;
            const int k = bits >= 0x40 ? bits - 0x80 : bits;
            const std::int32_t target = (kAddress + k + 1) & mask;
            char line[48];
            std::snprintf(line, sizeof line, "\t%s\tavr%04X\t\t; %04X %04X\n",
                          (w & 0x400) ? ifClear[w & 7] : ifSet[w & 7],
                          static_cast<unsigned>(target), static_cast<unsigned>(kAddress), w);
            ASSERT_EQ(sweep.words[w].line, line);
            ASSERT_EQ(sweep.words[w].target, target) << line;
        }
    }
}

struct Overlap {
    std::string earlier;  // mangled class names, for readable failures
    std::string later;
    const char* earlierMnemonic;  // how the common words print
    int commonWords;
};

// Which decoders accept each word, without regard to order; two of them on
// one word must be one of the known alias pairs, the earlier winning.
TEST(Sweep, OnlyTheAliasPairsShareWords) {
    const std::vector<Overlap> overlaps = {
        {typeid(SerInstruction).name(), typeid(LdiInstruction).name(), "\tser\t", 16},
        {typeid(LslInstruction).name(), typeid(AddInstruction).name(), "\tlsl\t", 32},
        {typeid(RolInstruction).name(), typeid(AdcInstruction).name(), "\trol\t", 32},
        {typeid(TstInstruction).name(), typeid(AndInstruction).name(), "\ttst\t", 32},
        {typeid(ClrInstruction).name(), typeid(EorInstruction).name(), "\tclr\t", 32},
        {typeid(LdYInstruction).name(), typeid(LddYInstruction).name(), "\tld\t", 32},
        {typeid(LdZInstruction).name(), typeid(LddZInstruction).name(), "\tld\t", 32},
        {typeid(StYInstruction).name(), typeid(StdYInstruction).name(), "\tst\t", 32},
        {typeid(StZInstruction).name(), typeid(StdZInstruction).name(), "\tst\t", 32},
    };
    const Sweep& sweep = SweepFor(kAtmega161Mask);
    const DecoderList decoders = CreateDecoders(kAtmega161Mask);

    std::map<std::pair<std::string, std::string>, int> shared;
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
        const std::vector<std::uint8_t> image = Bytes({static_cast<std::uint16_t>(w), 0});
        std::vector<std::size_t> accepting;
        for (std::size_t i = 0; i + 1 < decoders.size(); ++i) {
            std::int32_t address = kAddress;
            WordPointer word = image.data();
            if (decoders[i]->Decode(address, word)) {
                accepting.push_back(i);
            } else {
                ASSERT_EQ(address, kAddress) << "word " << w;
                ASSERT_EQ(word, image.data()) << "word " << w;
            }
        }
        ASSERT_LE(accepting.size(), 2u) << "word " << w;
        if (accepting.size() == 2) {
            ++shared[{typeid(*decoders[accepting[0]]).name(),
                      typeid(*decoders[accepting[1]]).name()}];
        }
        // The first acceptor in registry order is the one the sweep printed.
        if (!accepting.empty()) {
            ASSERT_EQ(sweep.words[w].position, accepting[0]);
        }
    }

    std::map<std::pair<std::string, std::string>, int> expected;
    for (const Overlap& o : overlaps) expected[{o.earlier, o.later}] = o.commonWords;
    EXPECT_EQ(shared, expected);

    // Each common word prints as the earlier form.
    for (const Overlap& o : overlaps) {
        int printed = 0;
        for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
            if (sweep.Form(static_cast<std::uint16_t>(w)).name() != o.earlier) continue;
            ASSERT_EQ(sweep.words[w].line.rfind(o.earlierMnemonic, 0), 0u) << sweep.words[w].line;
            ++printed;
        }
        EXPECT_EQ(printed, o.commonWords) << o.earlierMnemonic;
    }
}

}  // namespace
