// The part table: what every entry promises, how names are found, that it
// speaks of the forms the decoders have, and facts of a few parts that their
// datasheets and the AVR instruction set give.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "device.h"
#include "registry.h"

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsXmega(const Part& part) {
    return std::string(part.family).rfind("avrxmega", 0) == 0;
}

// Classic parts see I/O 0x00-0x3F at data 0x20-0x5F, XMEGA and the reduced
// core at data 0x00-0x3F.
unsigned IoEnd(const Part& part) {
    return IsXmega(part) || std::string(part.family) == "avrtiny" ? 0x40 : 0x60;
}

const Part& Named(const char* name) {
    const Part* part = FindPart(name);
    if (!part) throw std::runtime_error(std::string("no part ") + name);
    return *part;
}

// The address of a name among a part's I/O or data names; none is -1.
template <class Definitions>
long AddressOf(const Definitions& names, const std::string& name) {
    for (const auto& n : names) {
        if (n.name && name == n.name) return n.address;
    }
    return -1;
}

}  // namespace

TEST(PartTable, EveryEntryIsWhole) {
    const std::set<std::string> families = {
        "avr1",      "avr2",      "avr25",     "avr3",      "avr31",     "avr35",
        "avr4",      "avr5",      "avr51",     "avr6",      "avrxmega2", "avrxmega3",
        "avrxmega4", "avrxmega5", "avrxmega6", "avrxmega7", "avrtiny"};
    // The architectures with jmp and call, whose vectors are two words each; the
    // XMEGA architectures' AVR8X parts of 8 KiB and less have neither.
    const std::set<std::string> jmpFamilies = {"avr3",      "avr31",     "avr35",     "avr5",
                                               "avr51",     "avr6",      "avrxmega2", "avrxmega3",
                                               "avrxmega4", "avrxmega5", "avrxmega6", "avrxmega7"};
    std::set<std::string> names;
    std::map<std::string, std::string> owner;  // every lower-case name and id: its part
    for (const Part& part : Parts()) {
        SCOPED_TRACE(part.name);
        EXPECT_TRUE(names.insert(part.name).second) << "name given twice";
        for (const std::string& text : {Lower(part.name), Lower(part.shortId)}) {
            const auto [at, fresh] = owner.emplace(text, part.name);
            EXPECT_TRUE(fresh || at->second == part.name) << text << " also names " << at->second;
        }
        // The ATxmega384C3 has the most: 384 KiB and 16 KiB of boot section.
        EXPECT_GT(part.flashWords, 0u);
        EXPECT_LE(part.flashWords, 200704u);
        EXPECT_GE(std::uint64_t{1} << part.farTargetBits, part.flashWords);
        EXPECT_LE(part.farTargetBits, 22) << "jmp and call carry 22 bits";
        std::set<unsigned> addresses;
        std::set<std::string> ioNames;
        for (const IoDefinition& io : part.io) {
            if (!io.name) continue;
            EXPECT_LE(io.address, 0x3F) << io.name;
            EXPECT_TRUE(addresses.insert(io.address).second) << "two names at " << +io.address;
            EXPECT_TRUE(ioNames.insert(io.name).second) << io.name << " defined twice";
        }
        EXPECT_TRUE(ioNames.count("SREG")) << "every AVR has its status register at 0x3F";

        ASSERT_TRUE(families.count(part.family)) << part.family;
        const bool jmp =
            jmpFamilies.count(part.family) && !(part.Xmega() && part.flashWords <= 4096);
        EXPECT_EQ(part.vectorWords, jmp ? 2 : 1);
        if (!part.vectors.empty()) {
            ASSERT_NE(part.vectors[0], nullptr);
            EXPECT_STREQ(part.vectors[0], "RESET");
        }
        EXPECT_GE(part.sramStart, IoEnd(part));
        unsigned previous = 0;
        for (const DataDefinition& data : part.dataNames) {
            ASSERT_NE(data.name, nullptr);
            EXPECT_GE(data.address, IoEnd(part)) << data.name;
            EXPECT_LT(data.address, part.sramStart) << data.name;
            EXPECT_TRUE(previous == 0 || data.address > previous) << data.name << " out of order";
            previous = data.address;
        }
        if (!part.avraKnows) {
            EXPECT_EQ(part.lacking, part.gnuLacking);
        }
        // The flash seen in the data space lies within both.
        EXPECT_LE(part.flashInDataFrom + part.flashInDataBytes, 2 * part.flashWords);
        EXPECT_LE(part.flashInData + part.flashInDataBytes, 0x10000u);
        EXPECT_EQ(part.flashInData == 0, part.flashInDataBytes == 0);
        EXPECT_TRUE(part.fuseNames.empty() || part.fuseNames.size() == part.fuseBytes);
    }
    // Every part that both avr-libc and avr-gcc know, the four more that avra lists,
    // and the 98 AVR8X parts.
    EXPECT_EQ(names.size(), 359u);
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
        {"m2560", "ATmega2560"},
        {"x128a4u", "ATxmega128A4U"},
        {"ATXMEGA128A4U", "ATxmega128A4U"},
        {"usb1287", "AT90USB1287"},
        {"ata6612c", "ATA6612C"},
        {"ATmega2562", nullptr},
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
        {"atmega382p", "ATmega328P"},      // two letters swapped
        {"atnega328p", "ATmega328P"},      // one wrong
        {"tiny85", "ATtiny85"},            // family prefix missing
        {"m644x", "ATmega644"},            // one too many
        {"xmega128a4u", "ATxmega128A4U"},  // the maker's prefix missing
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

// Every form the decoders have but the catch-all was probed for the table, once.
TEST(PartTable, SpeaksOfTheDecodersForms) {
    FormSet probed;
    for (std::size_t i = 0; i < probedFormCount; ++i) {
        EXPECT_FALSE(probed.test(probedForms[i]))
            << formNames[static_cast<std::size_t>(probedForms[i])];
        probed.set(probedForms[i]);
    }
    for (const FormFacts& form : Forms()) {
        EXPECT_EQ(probed.test(form.id), form.id != FormId::kUnknown)
            << formNames[static_cast<std::size_t>(form.id)];
    }
}

// What the datasheets say of a few parts.
TEST(PartTable, PartsHaveTheirDatasheetFacts) {
    const struct {
        const char* name;
        const char* family;
        unsigned flashWords;
        unsigned eepromBytes;
        unsigned sramStart;
        unsigned vectors;
        unsigned vectorWords;
    } cases[] = {
        {"AT90S1200", "avr1", 512, 64, 0x60, 4, 1},  // no SRAM: the registers end the data
        {"ATtiny13", "avr25", 512, 64, 0x60, 10, 1},
        {"ATtiny85", "avr25", 4096, 512, 0x60, 15, 1},
        {"ATtiny10", "avrtiny", 512, 0, 0x40, 11, 1},
        {"ATmega8", "avr4", 4096, 512, 0x60, 19, 1},
        {"ATmega328P", "avr5", 16384, 1024, 0x100, 26, 2},
        {"ATmega1284P", "avr51", 65536, 4096, 0x100, 35, 2},
        {"AT90USB1287", "avr51", 65536, 4096, 0x100, 38, 2},
        {"ATmega2560", "avr6", 131072, 4096, 0x200, 57, 2},
        // 128 KiB and 8 KiB of boot section.
        {"ATxmega128A4U", "avrxmega7", 69632, 2048, 0x2000, 127, 2},
        {"ATxmega384C3", "avrxmega6", 200704, 4096, 0x2000, 127, 2},
        // The AVR8X parts: one-word vectors up to 8 KiB, avrxmega3 where the data
        // space shows the whole flash, avrxmega2 and avrxmega4 beyond it.
        {"ATtiny817", "avrxmega3", 4096, 128, 0x3E00, 26, 1},
        {"ATtiny1614", "avrxmega3", 8192, 256, 0x3800, 31, 2},
        {"ATmega4809", "avrxmega3", 24576, 256, 0x2800, 40, 2},
        {"AVR32DA28", "avrxmega3", 16384, 512, 0x7000, 41, 2},
        {"AVR64DD32", "avrxmega2", 32768, 256, 0x6000, 36, 2},
        {"AVR128DA48", "avrxmega4", 65536, 512, 0x4000, 58, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Part& part = Named(c.name);
        EXPECT_STREQ(part.family, c.family);
        EXPECT_EQ(part.flashWords, c.flashWords);
        EXPECT_EQ(part.eepromBytes, c.eepromBytes);
        EXPECT_EQ(part.sramStart, c.sramStart);
        EXPECT_EQ(part.vectors.size(), c.vectors);
        EXPECT_EQ(part.vectorWords, c.vectorWords);
    }
    EXPECT_EQ(Named("ATxmega384C3").farTargetBits, 18);  // 200704 words < 2^18

    const struct {
        const char* part;
        unsigned number;
        const char* name;
    } vectors[] = {
        {"ATmega328P", 16, "TIMER0_OVF"},
        {"ATmega328P", 18, "USART_RX"},
        {"ATmega2560", 25, "USART0_RX"},
        {"ATtiny85", 1, "INT0"},
        {"ATtiny10", 4, "TIM0_OVF"},
        {"ATxmega128A4U", 1, "OSC_OSCF"},
        {"ATtiny1614", 6, "RTC_CNT"},
        {"ATtiny1614", 27, "USART0_RXC"},
        {"ATmega4809", 17, "USART0_RXC"},
        {"AVR128DA48", 19, "USART0_RXC"},
        // Of the names of one vector the first: split mode's before normal mode's.
        {"ATmega4809", 7, "TCA0_LUNF"},
        {"ATmega4809", 9, "TCA0_CMP0"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(std::string(v.part) + " vector " + std::to_string(v.number));
        const Part& part = Named(v.part);
        ASSERT_LT(v.number, part.vectors.size());
        ASSERT_NE(part.vectors[v.number], nullptr);
        EXPECT_STREQ(part.vectors[v.number], v.name);
    }
    // The 14-pin ATtiny1614 has no port C, whose vector its larger siblings use.
    ASSERT_GT(Named("ATtiny1614").vectors.size(), 5u);
    EXPECT_EQ(Named("ATtiny1614").vectors[5], nullptr);

    const struct {
        const char* part;
        const char* name;
        long address;
    } data[] = {
        {"ATmega328P", "UBRR0H", 0xC5},
        {"ATmega328P", "UDR0", 0xC6},
        {"ATmega328P", "TCCR1A", 0x80},
        {"ATmega2560", "UDR3", 0x136},
        {"ATxmega128A4U", "PORTA_DIR", 0x600},
        {"ATxmega128A4U", "CLK_CTRL", 0x40},
        {"ATtiny1614", "PORTA_DIR", 0x400},
        {"ATmega4809", "RSTCTRL_RSTFR", 0x40},
        // A 16-bit register by its bytes, a 32-bit one too; of the timer's two
        // modes the names of the one the table gives first.
        {"ATmega4809", "USART0_BAUDL", 0x808},
        {"ATmega4809", "USART0_BAUDH", 0x809},
        {"AVR128DA48", "NVMCTRL_ADDR2", 0x100A},
        {"ATmega4809", "TCA0_CNTH", 0xA21},
    };
    for (const auto& d : data) {
        SCOPED_TRACE(std::string(d.part) + " " + d.name);
        EXPECT_EQ(AddressOf(Named(d.part).dataNames, d.name), d.address);
    }

    // The AVR8X parts' I/O space: the virtual ports, general purpose registers
    // and the core's registers, SREG, SPL and SPH as on every part.
    const struct {
        const char* part;
        const char* name;
        long address;
    } io[] = {
        {"ATmega4809", "VPORTA_DIR", 0x00},  {"ATmega4809", "VPORTF_INTFLAGS", 0x17},
        {"ATmega4809", "GPIO_GPIOR0", 0x1C}, {"ATmega4809", "CPU_CCP", 0x34},
        {"ATmega4809", "SPL", 0x3D},         {"ATmega4809", "SREG", 0x3F},
        {"AVR128DA48", "GPR_GPR3", 0x1F},    {"AVR128DA48", "CPU_RAMPZ", 0x3B},
        {"AVR128DA48", "SPH", 0x3E},
    };
    for (const auto& i : io) {
        SCOPED_TRACE(std::string(i.part) + " " + i.name);
        EXPECT_EQ(AddressOf(Named(i.part).io, i.name), i.address);
    }
}

// Where the flash appears in the data space, for ld and ldd: all of it on the
// reduced core, the tinyAVR and the megaAVR 0; on the AVR Dx/Ex a window of
// 32 KiB at 0x8000 that shows the last section after reset.
TEST(PartTable, FlashInTheDataSpace) {
    const struct {
        const char* part;
        unsigned at, bytes, from;
    } cases[] = {
        {"ATmega328P", 0, 0, 0},
        {"ATtiny10", 0x4000, 1024, 0},
        {"ATtiny1614", 0x8000, 16384, 0},
        {"ATtiny3227", 0x8000, 32768, 0},
        {"ATmega4809", 0x4000, 49152, 0},
        {"AVR32DA28", 0x8000, 32768, 0},
        {"AVR64DD32", 0x8000, 32768, 32768},
        {"AVR128DA48", 0x8000, 32768, 98304},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        const Part& part = Named(c.part);
        EXPECT_EQ(part.flashInData, c.at);
        EXPECT_EQ(part.flashInDataBytes, c.bytes);
        EXPECT_EQ(part.flashInDataFrom, c.from);
    }
}

// The AVR8X parts' fuse bytes by the names avrdude gives them; the others keep
// the names of their family (see the listing's fuse comments).
TEST(PartTable, FuseNames) {
    const struct {
        const char* part;
        std::vector<std::string> names;  // "" where there is none
    } cases[] = {
        {"ATtiny1614",
         {"wdtcfg", "bodcfg", "osccfg", "", "tcd0cfg", "syscfg0", "syscfg1", "append", "bootend",
          ""}},
        {"ATmega4809",
         {"wdtcfg", "bodcfg", "osccfg", "", "tcd0cfg", "syscfg0", "syscfg1", "append", "bootend",
          ""}},
        {"AVR128DA48",
         {"wdtcfg", "bodcfg", "osccfg", "", "tcd0cfg", "syscfg0", "syscfg1", "codesize", "bootsize",
          "", "", "", "", "", "", ""}},
        {"ATmega328P", {}},
        {"ATxmega128A4U", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        std::vector<std::string> names;
        for (const char* name : Named(c.part).fuseNames) names.push_back(name ? name : "");
        EXPECT_EQ(names, c.names);
    }
}

// Which forms each core has, from the AVR instruction set, as avra (lacking)
// and avr-as (gnuLacking) see them.
TEST(PartTable, EachCoreLacksItsForms) {
    const struct {
        const char* part;
        FormId form;
        bool avra, gnu;  // lacking for each
    } cases[] = {
        {"AT90S1200", FormId::kLpmZ, true, false},  // avr-as takes it for avr1 all the same
        {"AT90S1200", FormId::kLdX, true, true},
        {"AT90S8515", FormId::kMovw, true, false},  // avr-gcc gives avr-as only avr2
        {"AT90S8515", FormId::kMul, true, true},
        {"ATtiny13", FormId::kMovw, false, false},
        {"ATtiny13", FormId::kMul, true, true},
        {"ATmega8", FormId::kMul, false, false},
        {"ATmega8", FormId::kJmp, true, true},
        {"ATmega328P", FormId::kJmp, false, false},
        {"ATmega328P", FormId::kDes, true, true},
        {"ATmega1280", FormId::kEijmp, true, true},
        {"ATmega2560", FormId::kEijmp, false, false},
        {"ATmega2560", FormId::kLdsReduced, true, true},
        {"ATxmega128A4U", FormId::kDes, false, false},
        {"ATxmega128A4U", FormId::kXch, false, false},
        {"ATxmega128A3", FormId::kXch, true, true},  // no read-modify-write forms
        {"ATxmega128A3", FormId::kSpmZPlus, false, false},
        {"ATtiny10", FormId::kLdsReduced, false, false},
        {"ATtiny10", FormId::kLds, true, true},
        {"ATtiny10", FormId::kAdiw, true, true},
        // The AVRxt core of the AVR8X parts: no des, though avr-as takes it for the
        // architecture, nor the read-modify-write forms; spm Z+ and elpm it has.
        {"ATtiny1614", FormId::kDes, true, true},
        {"ATtiny1614", FormId::kXch, true, true},
        {"ATtiny1614", FormId::kSpmZPlus, false, false},
        {"ATtiny1614", FormId::kLdsReduced, true, true},
        {"AVR128DA48", FormId::kElpmZPlus, false, false},
        {"AVR128DA48", FormId::kLat, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + formNames[static_cast<std::size_t>(c.form)]);
        const Part& part = Named(c.part);
        EXPECT_EQ(part.lacking.test(c.form), c.avra);
        EXPECT_EQ(part.gnuLacking.test(c.form), c.gnu);
    }
}
