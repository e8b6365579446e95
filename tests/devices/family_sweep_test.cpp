// Every one of the 65536 words for one part of each family: how many no form
// takes, and how many each form that only some cores have takes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "device.h"
#include "registry.h"

namespace {

// The words of each optional form, from the instruction set: des takes a 4-bit
// constant, xch, las, lac and lat any register, spm Z+ is one word, and the
// reduced core's lds and sts 16 registers and 128 addresses each.
struct Family {
    const char* part;
    unsigned unknown;
    std::map<std::string, unsigned> optional;
};

const Family kFamilies[] = {
    {"ATtiny12", 1699, {}},     // avr1
    {"AT90S8515", 1699, {}},    // avr2
    {"ATtiny85", 1699, {}},     // avr25
    {"ATmega603", 1699, {}},    // avr3
    {"ATmega103", 1699, {}},    // avr31
    {"ATmega8", 1699, {}},      // avr4
    {"ATmega328P", 1699, {}},   // avr5
    {"ATmega1284P", 1699, {}},  // avr51
    {"ATmega2560", 1699, {}},   // avr6
    // avr35: avra does not know it and avr-as takes spm Z+ for the architecture.
    {"ATtiny167", 1698, {{"SpmZPlus", 1}}},
    // The reduced core's lds and sts take the words of ldd and std with q >= 32.
    {"ATtiny10", 1699, {{"LdsReduced", 2048}, {"StsReduced", 2048}}},
    {"ATxmega32A4", 1699 - 17, {{"Des", 16}, {"SpmZPlus", 1}}},
    {"ATxmega128A4U",
     1699 - 17 - 4 * 32,
     {{"Des", 16}, {"SpmZPlus", 1}, {"Xch", 32}, {"Las", 32}, {"Lac", 32}, {"Lat", 32}}},
    // The AVRxt core of the AVR8X parts has spm Z+ alone: avrxmega3 for the tinyAVR
    // and the megaAVR 0, avrxmega2 and avrxmega4 for the AVR Dx.
    {"ATtiny817", 1698, {{"SpmZPlus", 1}}},
    {"ATtiny1614", 1698, {{"SpmZPlus", 1}}},
    {"ATmega4809", 1698, {{"SpmZPlus", 1}}},
    {"AVR64DD32", 1698, {{"SpmZPlus", 1}}},
    {"AVR128DA48", 1698, {{"SpmZPlus", 1}}},
};

}  // namespace

TEST(FamilySweep, UndecodableWordsAndTheOptionalForms) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.part);
        const Part* part = FindPart(f.part);
        ASSERT_NE(part, nullptr);
        const FormSet optional = part->OptionalForms();
        std::map<std::string, unsigned> seen;
        unsigned unknowns = 0;
        for (unsigned w = 0; w <= 0xFFFF; ++w) {
            const FormId form = FirstAcceptingForm(static_cast<std::uint16_t>(w), optional);
            unknowns += form == FormId::kUnknown;
            if (IsOptionalForm(form)) ++seen[formNames[static_cast<std::size_t>(form)]];
        }
        EXPECT_EQ(unknowns, f.unknown);
        EXPECT_EQ(seen, f.optional);
    }
}
