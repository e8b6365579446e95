// Operands that name what they address, judged by the ELF files of avr-gcc
// builds: every ldi pair (and subi, sbci pair) that builds the address of an
// object in flash names the row that begins there, every lds and sts of a
// variable in SRAM names it, and every name stands for the number the
// instruction holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "device.h"
#include "elf_truth.h"
#include "roundtrip/assemble.h"
#include "support.h"
#include "support/avr_gcc.h"

using namespace test_support;

namespace {

struct Program {
    const char* source;
    const char* mcu;
    const char* part;
};

class OperandNames : public testing::TestWithParam<Program> {};

std::map<std::string, unsigned> LabelAddresses(const std::string& listing) {
    static const std::regex line(R"(^(\w+):\t.*; ([0-9A-F]{4,5})\b.*$)");
    std::map<std::string, unsigned> labels;
    std::istringstream lines(listing);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line))
            labels[m[1]] = static_cast<unsigned>(std::stoul(m[2], nullptr, 16));
    }
    return labels;
}

// The variables the header defines: name, address and the bytes it gives.
struct Defined {
    unsigned address, bytes;
};
std::map<std::string, Defined> Variables(const std::string& listing) {
    static const std::regex line(
        R"(^\t\t\.equ\t(ram[0-9A-F]{4})\t=\$([0-9A-F]{4})(?:\t; (\d+) bytes)?$)");
    std::map<std::string, Defined> variables;
    std::istringstream lines(listing);
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line))
            variables[m[1]] = {static_cast<unsigned>(std::stoul(m[2], nullptr, 16)),
                               m[3].matched ? static_cast<unsigned>(std::stoul(m[3])) : 1};
    }
    return variables;
}

// The value an operand names: "low(2*avr0034+1)" (a byte address), "high(-(sub0120))"
// (a word address, negated), "ram0100+2"; none for a number.
std::optional<unsigned> NamedValue(const std::string& operand,
                                   const std::map<std::string, unsigned>& labels,
                                   const std::map<std::string, Defined>& variables) {
    static const std::regex expression(R"(^(?:low|high)?\(?(-\()?(2\*)?(\w+?)(?:\+(\d+))?\)?\)?$)");
    std::smatch m;
    if (operand.rfind("0x", 0) == 0 || !std::regex_match(operand, m, expression))
        return std::nullopt;
    unsigned value;
    if (const auto v = variables.find(m[3]); v != variables.end()) {
        value = v->second.address;
    } else if (const auto l = labels.find(m[3]); l != labels.end()) {
        value = (m[2].matched ? 2 : 1) * l->second;
    } else {
        return std::nullopt;
    }
    if (m[4].matched) value += static_cast<unsigned>(std::stoul(m[4]));
    return m[1].matched ? (0x10000 - value) & 0xFFFF : value;
}

// The immediate or data address of an instruction as avr-objdump shows it.
unsigned OperandValue(const ShownInstruction& i) {
    const std::string& o = i.operands;
    const std::size_t comma = o.find(", ");
    const bool first = i.mnemonic == "sts";
    return static_cast<unsigned>(
        std::stoul(first ? o.substr(0, comma) : o.substr(comma + 2), nullptr, 0));
}
unsigned RegisterOf(const ShownInstruction& i) {
    return static_cast<unsigned>(std::stoul(i.operands.substr(1)));
}
// The operand of the listed line that stands for the number objdump shows.
std::string ListedOperand(const ShownInstruction& i) {
    const std::size_t comma = i.operands.find(", ");
    if (comma == std::string::npos) return "";  // ser: no immediate
    return i.mnemonic == "sts" ? i.operands.substr(0, comma) : i.operands.substr(comma + 2);
}

// Each ldi pair and subi, sbci pair of the code that builds the address of an
// object in flash writes it by the label of a row that begins there; each lds
// and sts of a variable in SRAM, and each address load of one, names it. Every
// name stands for the number the instruction holds, and names what the ELF file
// says is there: an object or the .data initial values for a row, a function
// for a routine, the variable an SRAM address lies in.
TEST_P(OperandNames, NameWhatTheyAddress) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    const Program& p = GetParam();
    TempDir dir;
    const BuiltImage image = BuildImage(dir, std::string(KESTROW_PROGRAMS) + "/" + p.source, p.mcu);
    ASSERT_EQ(image.error, "");
    const RunResult run = RunProgram({KESTROW_BINARY, "-p", p.part, image.flash});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto labels = LabelAddresses(run.out);
    const auto variables = Variables(run.out);
    const auto listed = ListedInstructions(run.out);
    const auto shown = ObjdumpInstructions(image.elf);

    std::vector<ElfSymbol> objects, functions, inSram;
    unsigned loadStart = 0, loadEnd = 0;
    for (const ElfSymbol& s : ElfSymbols(image.elf)) {
        if (s.name == "__data_load_start") loadStart = s.address;
        if (s.name == "__data_load_end") loadEnd = s.address;
        if (s.type == "FUNC") functions.push_back(s);
        if (s.type != "OBJECT" || s.size == 0) continue;
        if (s.address < 0x800000) objects.push_back(s);
        if (s.address >= 0x800000 && s.address < 0x810000) inSram.push_back(s);
    }
    const auto within = [](const std::vector<ElfSymbol>& in, unsigned a) {
        return std::any_of(in.begin(), in.end(), [&](const ElfSymbol& s) {
            return a >= (s.address & 0xFFFF) && a < (s.address & 0xFFFF) + s.size;
        });
    };
    const auto startOf = [](const std::vector<ElfSymbol>& in, unsigned a) {
        return std::any_of(in.begin(), in.end(),
                           [&](const ElfSymbol& s) { return s.address == a; });
    };

    unsigned objectLoads = 0, objectLoadsNamed = 0, sramAccesses = 0, sramAccessesNamed = 0;
    for (auto i = shown.begin(); i != shown.end(); ++i) {
        SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << i->first);
        const auto line = listed.find(i->first);
        if (line == listed.end()) continue;  // listed as data
        const std::string& m = i->second.mnemonic;
        if (m != "ldi" && m != "subi" && m != "sbci" && m != "lds" && m != "sts") continue;
        const std::string operand = ListedOperand(line->second);
        const std::optional<unsigned> named = NamedValue(operand, labels, variables);
        const unsigned number = OperandValue(i->second);
        if (m == "lds" || m == "sts") {
            if (within(inSram, number)) {
                ++sramAccesses;
                sramAccessesNamed += named.has_value();
                EXPECT_TRUE(named) << operand << " is a variable";
            }
            if (named) {
                EXPECT_EQ(*named, number) << operand;
            }
            continue;
        }
        if (named) {
            // The byte this operand is of the address it names.
            const bool high = operand.rfind("high(", 0) == 0;
            EXPECT_EQ(high ? *named >> 8 & 0xFF : *named & 0xFF, number) << operand;
        }
        // A pair: this line the low byte, the next the high byte of the next register.
        const auto next = std::next(i);
        if (next == shown.end() || next->second.mnemonic != (m == "subi" ? "sbci" : m) ||
            m == "sbci" || RegisterOf(next->second) != RegisterOf(i->second) + 1)
            continue;
        const unsigned pair = number | OperandValue(next->second) << 8;
        const unsigned address = m == "subi" ? (0x10000 - pair) & 0xFFFF : pair;
        const auto nextLine = listed.find(next->first);
        const std::optional<unsigned> highNamed =
            nextLine == listed.end()
                ? std::nullopt
                : NamedValue(ListedOperand(nextLine->second), labels, variables);
        // X and Y point into the data space alone: a value there that is also
        // an object's address in flash is an SRAM address.
        const bool dataPointer = RegisterOf(i->second) == 26 || RegisterOf(i->second) == 28;
        if (startOf(objects, address) && !dataPointer) {
            ++objectLoads;
            objectLoadsNamed += named.has_value() && highNamed.has_value();
            EXPECT_TRUE(named && highNamed) << operand << " is the address of an object";
        }
        if (!named) continue;
        const std::string_view kind = operand;
        if (kind.find("ram") != std::string_view::npos) {
            EXPECT_TRUE(address >= FindPart(p.part)->sramStart) << operand;
        } else if (kind.find("2*") != std::string_view::npos) {
            EXPECT_TRUE(within(objects, address) || (address >= loadStart && address < loadEnd))
                << operand << " names no object";
        } else {
            // A function, or a table of code addresses (a switch's, which has no symbol).
            const std::string label = operand.substr(operand.rfind('(') + 1);
            const bool table =
                run.out.find(label.substr(0, label.find(')')) + ":\t.dw\t") != std::string::npos;
            EXPECT_TRUE(startOf(functions, 2 * address) || table)
                << operand << " names no function and no table";
        }
    }
    std::printf(
        "%s for the %s: %u of %u loads of an object's address named, %u of %u accesses "
        "of SRAM variables\n",
        p.source, p.part, objectLoadsNamed, objectLoads, sramAccessesNamed, sramAccesses);
    EXPECT_EQ(objectLoadsNamed, objectLoads);
    EXPECT_EQ(sramAccessesNamed, sramAccesses);
    // The header's variables lie in the variables the ELF file has, each within one.
    for (const auto& [name, v] : variables) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::any_of(inSram.begin(), inSram.end(), [&](const ElfSymbol& s) {
            const unsigned start = s.address & 0xFFFF;
            return v.address >= start && v.address + v.bytes <= start + s.size;
        }));
    }
}

// The program that addresses its objects in each way avr-gcc does: its header
// gives each global its size.
TEST(OperandNamesOfVariables, VariablesByTheirSize) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    TempDir dir;
    const BuiltImage image =
        BuildImage(dir, std::string(KESTROW_PROGRAMS) + "/addresses.c", "atmega328p");
    ASSERT_EQ(image.error, "");
    const RunResult run = RunProgram({KESTROW_BINARY, "-p", "m328p", image.flash});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto variables = Variables(run.out);
    std::map<std::string, ElfSymbol> symbols;
    for (const ElfSymbol& s : ElfSymbols(image.elf)) symbols[s.name] = s;
    const struct {
        const char* name;
        unsigned bytes;
    } cases[] = {{"flags", 1}, {"ticks", 2}, {"total", 4}, {"line", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(symbols.count(c.name));
        char name[8];
        std::snprintf(name, sizeof name, "ram%04X", symbols.at(c.name).address & 0xFFFF);
        ASSERT_TRUE(variables.count(name)) << run.out;
        EXPECT_EQ(variables.at(name).bytes, c.bytes);
    }
    // The string that begins in the high byte of a word, the table read by
    // index, and the handlers called through a pointer.
    for (const char* operand : {"r24, low(2*avr003C+1)", "ZL, low(-(2*avr0034))",
                                "r24, low(sub0061)", "r24, low(sub0067)", "r24, low(2*avr003A)"})
        EXPECT_NE(run.out.find(operand), std::string::npos) << operand << "\n" << run.out;
}

void PrintTo(const Program& p, std::ostream* out) {
    *out << p.source << " for " << p.mcu;
}

const Program kPrograms[] = {
    {"hello.c", "atmega328p", "m328p"},       {"smooth.c", "atmega328p", "m328p"},
    {"addresses.c", "atmega328p", "m328p"},   {"addresses.c", "atmega2560", "m2560"},
    {"addresses.c", "atmega1284p", "m1284p"}, {"dispatch.c", "atmega328p", "m328p"},
    {"dispatch.c", "atmega32", "m32"},        {"dispatch.c", "attiny85", "t85"},
    {"dispatch.c", "atmega2560", "m2560"},    {"dispatch.c", "atmega1284p", "m1284p"},
};

INSTANTIATE_TEST_SUITE_P(Builds, OperandNames, testing::ValuesIn(kPrograms));

}  // namespace
