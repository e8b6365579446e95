// A plain listing against avr-objdump -d -z of the ELF file its image came
// from: the same instruction at every address, with the same length and
// destination.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/avr_gcc.h"

namespace test_support {

// One name for the names a word has: avr-objdump and the listing choose
// differently among aliases (clr for eor with equal registers, brcs for brlo).
inline std::string CanonicalMnemonic(const std::string& mnemonic) {
    static const std::map<std::string, std::string> names = {
        {".word", "unknown"}, {"brcs", "brlo"}, {"brcc", "brsh"}, {"clr", "eor"},
        {"tst", "and"},       {"lsl", "add"},   {"rol", "adc"},   {"ser", "ldi"},
    };
    const auto other = names.find(mnemonic);
    return other == names.end() ? mnemonic : other->second;
}

inline void ExpectAgreesWithObjdump(const std::string& listing, const std::string& elf) {
    const auto listed = ListedInstructions(listing);
    const auto dumped = ObjdumpInstructions(elf);
    ASSERT_FALSE(dumped.empty());
    for (const auto& [address, want] : dumped) {
        SCOPED_TRACE(address);
        const auto got = listed.find(address);
        ASSERT_NE(got, listed.end()) << "no line at " << address << " for " << want.mnemonic;
        EXPECT_EQ(CanonicalMnemonic(got->second.mnemonic), CanonicalMnemonic(want.mnemonic))
            << want.operands;
        EXPECT_EQ(got->second.words, want.words);
        EXPECT_EQ(got->second.destination, want.destination) << want.mnemonic;
    }
}

}  // namespace test_support
