// The comment above each label that says what refers to it: the references
// found from the entries, the comment's text, and whole listings of avr-gcc
// builds checked against what avr-objdump shows of their ELF files.
#include "references.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "device.h"
#include "elf_truth.h"
#include "listing_support.h"
#include "roundtrip/assemble.h"
#include "support.h"
#include "support/avr_gcc.h"

using namespace test_support;

namespace {

const std::string kestrow = KESTROW_BINARY;

// One entry of a hand-made listing: an instruction of the flow given, or
// another kind of entry, with its destination.
struct Made {
    std::int32_t address, target;
    Flow flow = Flow::kNext;
    EntryKind kind = EntryKind::kInstruction;
    bool numeric = false;
};

struct MadeListing {
    std::vector<Line> lines;
    std::vector<Entry> entries;
};

MadeListing Make(const std::vector<Made>& made) {
    MadeListing m;
    for (const Made& e : made) {
        Entry entry{.kind = e.kind, .numericTarget = e.numeric, .address = e.address};
        entry.target = e.target;
        if (e.kind == EntryKind::kInstruction) {
            entry.line = static_cast<std::uint32_t>(m.lines.size());
            m.lines.push_back({.address = e.address, .target = e.target, .flow = e.flow});
        }
        m.entries.push_back(entry);
    }
    return m;
}

std::string Shown(std::span<const Reference> references) {
    std::string text;
    for (const Reference& r : references)
        text += std::to_string(r.from) + ":" + std::to_string(static_cast<int>(r.kind)) + " ";
    return text;
}

// A label's references come by kind (call, jump, branch, table word, address
// load) and ascending within each; destinations written as numbers, round-trip
// data words, other flows and addresses past the listed words refer to nothing.
TEST(References, ByKindThenAddress) {
    constexpr auto call = ReferenceKind::kCall, jump = ReferenceKind::kJump,
                   branch = ReferenceKind::kBranch, table = ReferenceKind::kTableWord,
                   load = ReferenceKind::kAddressLoad;
    const MadeListing m = Make({
        {0, 9, Flow::kJump},
        {1, 5, Flow::kBranch},
        {2, 5, Flow::kCall},
        {3, 5, Flow::kJump},
        {4, 5, Flow::kCall},
        {5, 5, Flow::kJump},  // to itself
        {6, 5, Flow::kJump, EntryKind::kInstruction, true},
        {7, -1, Flow::kNext, EntryKind::kDataWord},
        {8, 5, Flow::kNext, EntryKind::kCodeAddress},
        {9, 2, Flow::kNext, EntryKind::kCodeAddress},
        {10, 11, Flow::kCall},  // past the listed words
        {11, 3, Flow::kSkip},   // a skip names no label, whatever it holds
    });
    const LoadReference loads[] = {{9, 5}, {3, 5}, {4, 2}, {0, 11}, {1, -1}};
    const References references = FindReferences(m.entries, m.lines, loads, 11);
    const struct {
        std::int32_t address;
        std::vector<Reference> expected;
    } cases[] = {
        {5,
         {{2, call},
          {4, call},
          {3, jump},
          {5, jump},
          {1, branch},
          {8, table},
          {3, load},
          {9, load}}},
        {9, {{0, jump}}},
        {2, {{9, table}, {4, load}}},
        {3, {}},
        {0, {}},
        {10, {}},
        {11, {}},
        {-1, {}},
        {1 << 20, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(Shown(references.To(c.address)), Shown(c.expected));
    }
}

// One line, the kinds apart; at most eight addresses of a kind, the rest counted.
TEST(References, TheCommentLine) {
    const auto many = [](ReferenceKind kind, int count) {
        std::vector<Reference> references;
        for (int i = 0; i < count; ++i) references.push_back({0x100 + i, kind});
        return references;
    };
    const auto joined = [](std::vector<Reference> a, const std::vector<Reference>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* name;
        std::vector<Reference> references;
        const char* text;
    } cases[] = {
        {"none", {}, ""},
        {"one call", {{0x12, ReferenceKind::kCall}}, "; called from 0012\n"},
        {"every kind",
         {{0x12, ReferenceKind::kCall},
          {0x34, ReferenceKind::kCall},
          {0x40, ReferenceKind::kJump},
          {0x45, ReferenceKind::kBranch},
          {0x120, ReferenceKind::kTableWord},
          {0x200, ReferenceKind::kAddressLoad}},
         "; called from 0012, 0034; jumped to from 0040; branched to from 0045; named by the "
         "table words at 0120; its address loaded at 0200\n"},
        {"eight", many(ReferenceKind::kJump, 8),
         "; jumped to from 0100, 0101, 0102, 0103, 0104, 0105, 0106, 0107\n"},
        {"nine", many(ReferenceKind::kJump, 9),
         "; jumped to from 0100, 0101, 0102, 0103, 0104, 0105, 0106, 0107 and 1 more\n"},
        {"31 and a branch",
         joined(many(ReferenceKind::kCall, 31), {{0x45, ReferenceKind::kBranch}}),
         "; called from 0100, 0101, 0102, 0103, 0104, 0105, 0106, 0107 and 23 more; branched "
         "to from 0045\n"},
        {"five digits", {{0x1ABCD, ReferenceKind::kCall}}, "; called from 1ABCD\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char text[512];
        char* end = WriteReferences(text, c.references);
        EXPECT_EQ(std::string(text, end), c.text);
    }
}

// What the listing says refers to each label: the addresses of each kind it
// names, and how many more it counts, by the label's address.
struct Said {
    std::map<std::string, std::vector<unsigned>> named;
    std::map<std::string, unsigned> more;
    bool operator==(const Said&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Said& said) {
    for (const auto& [kind, addresses] : said.named) {
        out << kind << ":";
        for (const unsigned a : addresses) out << " " << std::hex << a << std::dec;
        if (said.more.contains(kind)) out << " +" << said.more.at(kind);
        out << "; ";
    }
    return out;
}

const char* const kLeads[] = {"called from", "jumped to from", "branched to from",
                              "named by the table words at", "its address loaded at"};

// Reads the comment lines that stand above labels; a test fails on one that
// stands anywhere else or reads otherwise.
std::map<unsigned, Said> SaidReferences(const std::string& listing) {
    // "avr0012:\trjmp\tavr0010\t\t; 0012 CFFD\t; RESET", "avr3F34:\t.db\t...\t\t; 3F34"
    static const std::regex label(
        R"(^[^\s;.][^\s:]*:\t.*\t; ([0-9A-F]{4,5})(?: [0-9A-F]{4}){0,2}(?:\t; .*)?$)");
    static const std::regex group(R"(^(\D+) ([0-9A-F, ]+?)(?: and (\d+) more)?$)");
    std::map<unsigned, Said> said;
    std::istringstream lines(listing);
    std::string comment;
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!comment.empty()) {
            EXPECT_TRUE(std::regex_match(text, m, label)) << "no label below " << comment;
            if (!m.empty()) {
                Said& s = said[static_cast<unsigned>(std::stoul(m[1], nullptr, 16))];
                std::istringstream groups(comment.substr(2));
                for (std::string g; std::getline(groups, g, ';');) {
                    if (g.starts_with(" ")) g.erase(0, 1);
                    std::smatch parts;
                    if (!std::regex_match(g, parts, group)) {
                        ADD_FAILURE() << "unread: " << comment;
                        continue;
                    }
                    const std::string kind = parts[1];
                    EXPECT_NE(std::find(std::begin(kLeads), std::end(kLeads), kind),
                              std::end(kLeads))
                        << comment;
                    std::istringstream addresses(parts[2]);
                    for (std::string a; std::getline(addresses, a, ',');)
                        s.named[kind].push_back(static_cast<unsigned>(std::stoul(a, nullptr, 16)));
                    if (parts[3].matched)
                        s.more[kind] = static_cast<unsigned>(std::stoul(parts[3]));
                }
            }
            comment.clear();
        }
        for (const char* lead : kLeads) {
            if (text.starts_with(std::string("; ") + lead + " ")) comment = text;
        }
    }
    EXPECT_EQ(comment, "") << "the listing ends in a comment";
    return said;
}

// What the comment must say: each kind's addresses ascending, the first eight
// of them named and the rest counted.
std::map<unsigned, Said> Expected(
    const std::map<unsigned, std::map<std::string, std::set<unsigned>>>& referrers) {
    std::map<unsigned, Said> said;
    for (const auto& [label, kinds] : referrers) {
        for (const auto& [kind, from] : kinds) {
            std::vector<unsigned>& named = said[label].named[kind];
            for (const unsigned a : from) {
                if (named.size() < referencesShown) named.push_back(a);
            }
            if (from.size() > referencesShown)
                said[label].more[kind] = static_cast<unsigned>(from.size() - referencesShown);
        }
    }
    return said;
}

// Three labels of an ATtiny13 image: the reset vector's jump and a loop's jump
// and branch to one, two calls to another, and nine vectors and a jump to
// itself to the third, whose comment names eight and counts two more. The
// same in both syntaxes and with -r; none with --plain.
TEST(References, AHandMadeImage) {
    std::vector<std::uint16_t> words = {0xC009};  // rjmp 000A
    for (std::uint16_t a = 1; a <= 9; ++a)
        words.push_back(static_cast<std::uint16_t>(0xC000 | (0x0E - a)));  // rjmp 000F
    words.insert(words.end(), {
                                  0xD003,  // 000A: rcall 000E
                                  0xD002,  // 000B: rcall 000E
                                  0xF3E9,  // 000C: breq 000A
                                  0xCFFC,  // 000D: rjmp 000A
                                  0x9508,  // 000E: ret
                                  0xCFFF,  // 000F: rjmp 000F
                              });
    TempDir dir;
    const std::string hex = dir.Write("image.hex", HexFile(Bytes(words)));
    const std::map<unsigned, Said> expected = {
        {0x0A, {{{"jumped to from", {0x00, 0x0D}}, {"branched to from", {0x0C}}}, {}}},
        {0x0E, {{{"called from", {0x0A, 0x0B}}}, {}}},
        {0x0F,
         {{{"jumped to from", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}}},
          {{"jumped to from", 2}}}},
    };
    const struct {
        std::vector<std::string> options;
        bool referenced;
    } cases[] = {
        {{"-p", "t13"}, true},
        {{"-s", "gnu", "-p", "t13"}, true},
        {{"-r", "-p", "t13"}, true},
        {{"-r", "-s", "gnu", "-p", "t13"}, true},
        {{"--plain", "-p", "t13"}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {kestrow};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(hex);
        SCOPED_TRACE(args[1] + " " + args[2]);
        const RunResult run = RunProgram(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::map<unsigned, Said> none;
        EXPECT_EQ(SaidReferences(run.out), c.referenced ? expected : none) << run.out;
    }
    // The comment goes below the separator of a called routine.
    const RunResult run = RunProgram({kestrow, "-p", "t13", hex});
    EXPECT_NE(run.out.find(rule + "; called from 000A, 000B\n"), std::string::npos) << run.out;
}

struct Program {
    const char* source;
    const char* mcu;
    const char* part;
    bool handlers;  // the program has a table of handlers in flash
    std::vector<std::string> flags = {};
};

void PrintTo(const Program& p, std::ostream* out) {
    *out << p.source << " for " << p.mcu << (p.flags.empty() ? "" : " (boot)");
}

// The kind of reference a jump, branch or call that avr-objdump shows makes.
const char* KindOf(const std::string& mnemonic) {
    if (mnemonic == "call" || mnemonic == "rcall") return "called from";
    if (mnemonic == "jmp" || mnemonic == "rjmp") return "jumped to from";
    if (mnemonic.starts_with("br") && mnemonic != "break") return "branched to from";
    return nullptr;
}

class BuildReferences : public testing::TestWithParam<Program> {};

// Every label of an avr-gcc build says exactly the calls, jumps and branches to
// it that avr-objdump shows in the code (the ELF's objects and the .data
// initial values are no code), and the table words that name it; a table of
// handlers names its functions. In both syntaxes and with -r, which still
// assembles to the image.
TEST_P(BuildReferences, AsTheElfFileShowsThem) {
    REQUIRE_TOOL(gcc, "avr-gcc");
    const Program& p = GetParam();
    TempDir dir;
    const BuiltImage image =
        BuildImage(dir, std::string(KESTROW_PROGRAMS) + "/" + p.source, p.mcu, p.flags);
    ASSERT_EQ(image.error, "");
    const RunResult run = RunProgram({kestrow, "-p", p.part, image.flash});
    ASSERT_EQ(run.status, 0) << run.err;

    // The ELF file's data in flash, by byte address.
    std::vector<std::pair<unsigned, unsigned>> data;
    std::map<std::string, std::pair<unsigned, unsigned>> objects;
    unsigned loadStart = 0, loadEnd = 0;
    for (const ElfSymbol& s : ElfSymbols(image.elf)) {
        if (s.name == "__data_load_start") loadStart = s.address;
        if (s.name == "__data_load_end") loadEnd = s.address;
        if (s.type == "OBJECT" && s.address < 0x800000) {
            data.push_back({s.address, s.address + s.size});
            objects[s.name] = {s.address, s.address + s.size};
        }
    }
    data.push_back({loadStart, loadEnd});
    const auto isData = [&](unsigned byte) {
        for (const auto& [from, to] : data) {
            if (byte >= from && byte < to) return true;
        }
        return false;
    };

    std::map<unsigned, std::map<std::string, std::set<unsigned>>> referrers;
    for (const auto& [address, shown] : ObjdumpInstructions(image.elf)) {
        const char* kind = KindOf(shown.mnemonic);
        if (kind && shown.destination >= 0 && !isData(2 * address))
            referrers[static_cast<unsigned>(shown.destination)][kind].insert(address);
    }
    // The table words are those the listing shows; the handlers' among them.
    std::set<unsigned> tableWords;
    for (const auto& [address, listed] : ListedInstructions(run.out)) {
        if (listed.mnemonic != ".dw" || listed.destination < 0) continue;
        referrers[static_cast<unsigned>(listed.destination)]["named by the table words at"].insert(
            address);
        tableWords.insert(address);
    }
    EXPECT_EQ(objects.contains("handlers"), p.handlers);
    if (p.handlers) {
        const auto [from, to] = objects["handlers"];
        for (unsigned byte = from; byte < to; byte += 2) EXPECT_TRUE(tableWords.contains(byte / 2));
    }
    const std::map<unsigned, Said> said = SaidReferences(run.out);
    EXPECT_GE(said.size(), 5u);
    EXPECT_EQ(said, Expected(referrers)) << run.out;

    // The other syntax and the round trip say the same.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-s", "gnu"}, {"-r"}, {"-r", "-s", "gnu"}}) {
        std::vector<std::string> args = {kestrow};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"-p", p.part, image.flash});
        const RunResult other = RunProgram(args);
        ASSERT_EQ(other.status, 0) << other.err;
        EXPECT_EQ(SaidReferences(other.out), said) << options[0];
    }
    REQUIRE_TOOL(avra, "avra");
    const std::uint32_t flashBytes = 2 * FindPart(p.part)->flashWords;
    ExpectRoundTrip(avra, image.flash, {"-r", "-p", p.part, "HEX"}, flashBytes);
    ExpectGnuRoundTrip(p.mcu, image.flash, {"-r", "-p", p.part, "HEX"}, flashBytes);
}

const Program kPrograms[] = {
    {"hello.c", "atmega328p", "m328p", false},
    {"dispatch.c", "atmega328p", "m328p", true},
    {"dispatch.c", "attiny85", "t85", true},
    {"dispatch.c", "atmega2560", "m2560", true},
    {"boot.c", "atmega328p", "m328p", false, {"-Wl,--section-start=.text=0x7800"}},
};

INSTANTIATE_TEST_SUITE_P(Builds, BuildReferences, testing::ValuesIn(kPrograms));

}  // namespace
