// The timing table against the decoders: every form's row of the facts takes
// exactly the words the form takes, and its count rules fit how control leaves it.
#include "timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bit_forms.h"
#include "flow_forms.h"
#include "immediate_forms.h"
#include "multiply_forms.h"
#include "optional_forms.h"
#include "register_forms.h"
#include "registry.h"
#include "transfer_forms.h"

namespace {

bool RowTakes(const FormTiming& row, std::uint16_t w) {
    if (!Instruction::Matches(w, row.ones, row.zeros)) return false;
    return !row.equalRegisters || Instruction::FieldD5(w) == Instruction::FieldR5(w);
}

// Every word the form accepts its row takes, and no other: a row matched to the
// wrong form (ld Rd, X for ld Rd, X+, add for lsl) differs in some word.
template <class Form>
void ExpectRowTakesTheFormsWords(FormId id) {
    SCOPED_TRACE(formNames[static_cast<std::size_t>(id)]);
    const FormTiming& row = TimingOf(id);
    EXPECT_EQ(row.id, id);
    int differing = 0;
    for (unsigned w = 0; w < 0x10000; ++w) {
        const auto word = static_cast<std::uint16_t>(w);
        if (Form::Accepts(word) != RowTakes(row, word) && ++differing <= 3)
            ADD_FAILURE() << "word " << std::hex << w << ": the form "
                          << (Form::Accepts(word) ? "takes" : "refuses") << " it, its row not";
    }
    EXPECT_EQ(differing, 0);
}

bool AnyCore(FormId id, CycleRule rule) {
    for (const CoreCycles& cycles : TimingOf(id).cycles)
        if (cycles.rule == rule) return true;
    return false;
}

}  // namespace

TEST(Timing, EveryFormsRowTakesExactlyItsWords) {
#define KESTROW_CHECK_FORM(name)             \
    if (FormId::k##name != FormId::kUnknown) \
        ExpectRowTakesTheFormsWords<name##Instruction>(FormId::k##name);
    KESTROW_REGISTRY_FORMS(KESTROW_CHECK_FORM)
    KESTROW_OPTIONAL_FORMS(KESTROW_CHECK_FORM)
#undef KESTROW_CHECK_FORM
}

// The catch-all is no instruction: no core runs it, and every other form runs
// on some core.
TEST(Timing, OnlyTheCatchAllRunsNowhere) {
    for (const FormFacts& form : Forms()) {
        SCOPED_TRACE(form.mnemonic);
        bool somewhere = false;
        for (const CoreCycles& cycles : TimingOf(form.id).cycles)
            somewhere = somewhere || cycles.rule != CycleRule::kAbsent;
        EXPECT_EQ(somewhere, form.id != FormId::kUnknown);
    }
}

// A skip count is that of the skips, a branch's two counts those of the branches
// on every core that has them, and the counts that grow with the program counter
// those of the calls and returns.
TEST(Timing, CountRulesFollowHowControlLeaves) {
    for (const FormFacts& form : Forms()) {
        SCOPED_TRACE(form.mnemonic);
        const Flow flow = form.does.flow;
        EXPECT_EQ(AnyCore(form.id, CycleRule::kSkip), flow == Flow::kSkip);
        if (flow == Flow::kSkip || flow == Flow::kBranch) {
            for (const CoreCycles& cycles : TimingOf(form.id).cycles) {
                EXPECT_EQ(cycles.rule,
                          flow == Flow::kSkip ? CycleRule::kSkip : CycleRule::kTwoCases);
                if (flow == Flow::kBranch) {
                    EXPECT_EQ(cycles.second, cycles.n + 1);
                }
            }
        }
        if (AnyCore(form.id, CycleRule::kWidePc)) {
            EXPECT_TRUE(flow == Flow::kCall || flow == Flow::kIndirectCall || flow == Flow::kReturn)
                << "ijmp and eijmp move no return address";
        }
    }
}

// The flags of forms that tell the letters apart: S alone, H with the carry, T, I.
TEST(Timing, FlagsByForm) {
    const struct {
        FormId id;
        std::uint8_t flags;
    } cases[] = {
        {FormId::kAdd, 0x3F},  // H S V N Z C
        {FormId::kLsl, 0x3F},  // add Rd, Rd: the same flags
        {FormId::kRor, 0x1F},  // S V N Z C
        {FormId::kTst, 0x1E},  // S V N Z
        {FormId::kAdiw, 0x1F}, {FormId::kMul, 0x03},  {FormId::kFmulsu, 0x03},
        {FormId::kBst, 0x40},  {FormId::kBld, 0x00},  {FormId::kReti, 0x80},
        {FormId::kSei, 0x80},  {FormId::kClh, 0x20},  {FormId::kSen, 0x04},
        {FormId::kLdi, 0x00},  {FormId::kCpse, 0x00}, {FormId::kSbci, 0x3F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(formNames[static_cast<std::size_t>(c.id)]);
        EXPECT_EQ(TimingOf(c.id).flags, c.flags);
    }
}

TEST(Timing, CoreOfEachArchitecture) {
    const struct {
        const char* family;
        Core core;
    } cases[] = {
        {"avr1", Core::kAvrE},       {"avr2", Core::kAvrE},       {"avr25", Core::kAvrE},
        {"avr5", Core::kAvrE},       {"avr51", Core::kAvrE},      {"avr6", Core::kAvrE},
        {"avrxmega2", Core::kAvrXm}, {"avrxmega3", Core::kAvrXt}, {"avrxmega4", Core::kAvrXm},
        {"avrxmega7", Core::kAvrXm}, {"avrtiny", Core::kAvrRc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(CoreOfFamily(c.family), c.core);
    }
}
