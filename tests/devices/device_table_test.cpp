// The part table: what every entry promises, how names are found, and that
// it speaks of the forms the decoders have.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "device.h"
#include "registry.h"

namespace {

std::set<std::string> Split(const std::string& keys) {
    std::set<std::string> out;
    std::istringstream in(keys);
    for (std::string key; std::getline(in, key, '|');) out.insert(key);
    return out;
}

}  // namespace

TEST(PartTable, EveryEntryIsWhole) {
    std::set<std::string> names, ids;
    for (const Part& part : Parts()) {
        SCOPED_TRACE(part.name);
        EXPECT_TRUE(names.insert(part.name).second) << "name given twice";
        EXPECT_TRUE(ids.insert(part.shortId).second) << "id given twice";
        // The image holds 64 KiB; relative destinations wrap with a mask.
        EXPECT_LE(part.flashWords, 32768u);
        EXPECT_EQ(part.flashWords & (part.flashWords - 1), 0u);
        EXPECT_GE(1u << part.farTargetBits, part.flashWords);
        std::set<unsigned> addresses;
        std::set<std::string> ioNames;
        for (const IoDefinition& io : part.io) {
            if (!io.name) continue;
            EXPECT_LE(io.address, 0x3F) << io.name;
            EXPECT_TRUE(addresses.insert(io.address).second) << "two names at " << +io.address;
            EXPECT_TRUE(ioNames.insert(io.name).second) << io.name << " defined twice";
        }
        EXPECT_TRUE(ioNames.count("SREG")) << "every AVR has its status register at 0x3F";
    }
    // avra 1.4.2 lists these with at most 32768 words of flash.
    EXPECT_EQ(names.size(), 73u);
}

TEST(PartTable, TheHistoricPartsKeepTheHistoricFacts) {
    const struct {
        const Part& part;
        const char* name;
        unsigned flashWords;
    } cases[] = {{At90s8515(), "AT90S8515", 4096}, {Atmega161(), "ATmega161", 8192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.part.name, c.name);
        EXPECT_EQ(c.part.flashWords, c.flashWords);
        EXPECT_EQ(c.part.eepromBytes, 512u);
        EXPECT_EQ(c.part.farTargetBits, 13);
    }
}

TEST(PartTable, PartsAreFoundByNameOrIdInAnyCase) {
    const struct {
        const char* typed;
        const char* found;  // null: no part
    } cases[] = {
        {"ATmega328P", "ATmega328P"},
        {"atmega328p", "ATmega328P"},
        {"m328p", "ATmega328P"},
        {"M328P", "ATmega328P"},
        {"attiny85", "ATtiny85"},
        {"t85", "ATtiny85"},
        {"AT90S8515", "AT90S8515"},
        {"8515", "AT90S8515"},
        {"m8515", "ATmega8515"},
        {"t13a", "ATtiny13A"},
        {"m328", "ATmega328"},
        {"ATmega2560", nullptr},
        {"m32", "ATmega32"},
        {"328p", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const Part* part = FindPart(c.typed);
        if (!c.found) {
            EXPECT_EQ(part, nullptr);
        } else {
            ASSERT_NE(part, nullptr);
            EXPECT_STREQ(part->name, c.found);
        }
    }
}

TEST(PartTable, NearestNamesCatchTypingSlips) {
    const struct {
        const char* typed;
        const char* first;
    } cases[] = {
        {"atmega382p", "ATmega328P"},  // two letters swapped
        {"atnega328p", "ATmega328P"},  // one wrong
        {"tiny85", "ATtiny85"},        // family prefix missing
        {"m644x", "ATmega644"},        // one too many
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto nearest = NearestParts(c.typed, 3);
        ASSERT_FALSE(nearest.empty());
        EXPECT_STREQ(nearest.front()->name, c.first);
        EXPECT_LE(nearest.size(), 3u);
    }
    EXPECT_TRUE(NearestParts("hello world", 3).empty());
}

// The table lists lacking forms by their keys: each key must be a form the
// decoders have, and every form but the catch-all must have been probed.
TEST(PartTable, SpeaksOfTheDecodersForms) {
    const std::set<std::string> probed = Split(probedForms);
    std::set<std::string> registry;
    for (const FormFacts& form : Forms()) registry.insert(std::string(form.key));
    EXPECT_EQ(registry.size(), Forms().size()) << "two forms with the same key";
    registry.erase("unknown");
    EXPECT_EQ(probed, registry);
    for (const Part& part : Parts()) {
        for (const std::string& key : Split(part.lacking))
            EXPECT_TRUE(probed.count(key)) << part.name << " lacks an unknown form '" << key << "'";
    }
    // Spot checks of what avra knows of the instruction sets.
    EXPECT_TRUE(Split(At90s8515().lacking).count("mul %s, %s"));
    EXPECT_FALSE(Split(Atmega161().lacking).count("mul %s, %s"));
    EXPECT_TRUE(Split(FindPart("ATtiny10")->lacking).count("lds %s, 0x%04X"));
    EXPECT_FALSE(Split(FindPart("ATmega328P")->lacking).count("jmp avr%04X"));
    EXPECT_TRUE(Split(FindPart("ATtiny85")->lacking).count("jmp avr%04X"));
}
