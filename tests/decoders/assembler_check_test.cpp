// An independent check of the decoders: the lines they print, comment
// stripped, are assembled by avra, and each must encode to exactly the word(s)
// the decoder read.
//
// Run 1 (ATmega2560, which avra knows with every form decoded here; for the
// ATmega161 it refuses eijmp, eicall and elpm, and for the AT90S8515 also
// break, spm, lpm Rd, jmp, call, movw and the multiplies):
//   - every word that a one-word, non-relative form accepts;
//   - every offset of the 16 conditional branches, and 1024 offsets of rjmp
//     and rcall (the extreme ones included), each at its own address where
//     the destination does not wrap (the branches decode with the ATmega161
//     mask);
//   - lds and sts with every register and varied data addresses;
//   - jmp and call in their canonical words 0x940C and 0x940E with
//     destinations up to 0x1FFF.
// Run 2 (AT90S8515, where avra wraps rjmp and rcall around the 4K-word
// flash): rjmp and rcall at every address of that flash, with offsets spread
// over the field, so that destinations past either end wrap as the decoders
// wrap them.
//
// Not checked:
//   - words that reach UnknownInstruction: their lines are not instructions;
//   - conditional branches whose destination wraps: avra refuses a branch
//     out of range on every device;
//   - jmp and call with address bits set that the line cannot show (bits 8..4
//     and 0 of the first word, bits 15..13 of the second): the decoders ignore
//     them by design, so avra re-encodes them as zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "../listing_support.h"
#include "../support.h"
#include "decode_support.h"

namespace {

using decoder_test::DecodeWords;
using decoder_test::kAt90s8515Mask;
using decoder_test::kAtmega161Mask;

// One decoded instruction placed at its own word address.
struct Placed {
    std::int32_t address;
    std::vector<std::uint16_t> words;
    std::string line;  // as decoded, comment included
    std::int32_t target;
};

class Program {
public:
    explicit Program(std::uint16_t mask) : decoders_(CreateDecoders(mask)) {}

    // Decodes the word(s) as if at `address` and places the line there.
    void Add(std::int32_t address, std::vector<std::uint16_t> words) {
        const decoder_test::Decoded d = DecodeWords(decoders_, words, address);
        words.resize(1 + d.pointerMoved, 0xFFFF);
        placed_.push_back({address, words, d.line, d.target});
    }
    // The form of a word, by its line's mnemonic.
    std::string Mnemonic(std::uint16_t w) const {
        const std::string line = DecodeWords(decoders_, {w, 0}, 0).line;
        return line.substr(1, line.find('\t', 1) - 1);
    }
    bool IsTwoWord(std::uint16_t w) const {
        return DecodeWords(decoders_, {w, 0}, 0).pointerMoved == 1;
    }

    // The source: device, definitions, a label for every destination, and
    // each line without its comment at its own address.
    std::string Source(const std::string& device, std::vector<const Placed*>& byLine) const {
        // The names the listing header defines, for the lines that use them.
        std::string source = "\t\t.device " + device + "\n" + test_support::NameDefinitions();
        std::set<std::int32_t> targets;
        for (const Placed& p : placed_) {
            if (p.target != -1) targets.insert(p.target);
        }
        char text[64];
        for (const std::int32_t t : targets) {
            std::snprintf(text, sizeof text, "\t\t.equ\tavr%04X\t=0x%04X\n", t, t);
            source += text;
        }
        source += "\t\t.cseg\n";
        byLine.assign(static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')) + 1,
                      nullptr);
        std::int32_t next = -1;
        for (const Placed& p : placed_) {
            // Only where the address jumps: avra slows down with one .org per line.
            if (p.address != next) {
                std::snprintf(text, sizeof text, "\t\t.org 0x%X\n",
                              static_cast<unsigned>(p.address));
                source += text;
                byLine.push_back(nullptr);
            }
            next = p.address + static_cast<std::int32_t>(p.words.size());
            std::string instruction = p.line.substr(0, p.line.find(';'));
            while (!instruction.empty() &&
                   (instruction.back() == '\t' || instruction.back() == ' '))
                instruction.pop_back();
            source += instruction + "\n";
            byLine.push_back(&p);
        }
        return source;
    }
    const std::vector<Placed>& placed() const { return placed_; }

private:
    DecoderList decoders_;
    std::vector<Placed> placed_;
};

// Assembles the program with avra and compares every placed line's encoding
// with the words it was decoded from.
void AssembleAndCompare(const std::string& avra, const Program& program,
                        const std::string& device) {
    test_support::TempDir dir;
    std::vector<const Placed*> byLine;
    const std::string source = program.Source(device, byLine);
    const std::string file = dir.Write("check.asm", source);
    const test_support::RunResult run =
        test_support::RunProgram({avra, "--max_errors", "50", file});
    if (run.status != 0) {
        // avra reports "check.asm(N) : Error : ..."; show the decoded line N too.
        std::string report = run.out + run.err;
        std::string lines;
        std::size_t last = 0;
        for (std::size_t at = report.find(".asm("); at != std::string::npos;
             at = report.find(".asm(", at + 1)) {
            const std::size_t n = std::stoul(report.substr(at + 5));
            if (n != last && n < byLine.size() && byLine[n]) lines += byLine[n]->line;
            last = n;
        }
        FAIL() << "avra failed (" << run.status << "):\n" << report << "\nlines:\n" << lines;
    }
    const test_support::HexRead read =
        test_support::ReadHex(test_support::ReadFile(dir.Path("check.hex")));
    ASSERT_EQ(read.error, "") << "check.hex";
    const test_support::ByteMap& bytes = read.bytes;

    int mismatches = 0;
    for (const Placed& p : program.placed()) {
        std::vector<std::uint16_t> assembled;
        for (std::size_t i = 0; i < p.words.size(); ++i) {
            const std::uint32_t byte = 2 * static_cast<std::uint32_t>(p.address + i);
            const auto low = bytes.find(byte), high = bytes.find(byte + 1);
            assembled.push_back(low == bytes.end() || high == bytes.end()
                                    ? 0xFFFF
                                    : static_cast<std::uint16_t>(low->second | high->second << 8));
        }
        if (assembled == p.words) continue;
        char words[40];
        std::snprintf(words, sizeof words, "%04X %04X", assembled[0],
                      assembled.size() > 1 ? assembled[1] : 0);
        ADD_FAILURE() << "avra encodes " << p.line << " as " << words;
        if (++mismatches == 20) break;
    }
    // Nothing assembled beyond the placed lines: the comparison saw it all.
    std::size_t placedBytes = 0;
    for (const Placed& p : program.placed()) placedBytes += 2 * p.words.size();
    EXPECT_EQ(bytes.size(), placedBytes);
}

TEST(AssemblerCheck, AvraEncodesEachLineToItsWords) {
    REQUIRE_TOOL(avra, "avra");
    Program program(kAtmega161Mask);

    // Every branch offset at 0x0800..0x0FFF, 1024 rjmp and rcall offsets at
    // 0x1000..0x17FF (k = 4i + i mod 4 reaches 0x000, 0x7FF, 0x800 and 0xFFF):
    // no destination leaves 0..0x1FFF, so none wraps.
    std::int32_t address = 0x0800;
    for (std::uint16_t w = 0xF000; w < 0xF800; ++w) program.Add(address++, {w});
    for (std::uint16_t i = 0; i < 1024; ++i) {
        const auto k = static_cast<std::uint16_t>(4 * i + i % 4);
        program.Add(address++, {static_cast<std::uint16_t>(0xC000 | k)});
        program.Add(address++, {static_cast<std::uint16_t>(0xD000 | k)});
    }

    // Everything else from 0x2000 on; the address does not enter these lines.
    address = 0x2000;
    for (const std::uint16_t w : {0x940C, 0x940E}) {
        for (const std::uint16_t k : {0x0000, 0x0001, 0x0123, 0x0ABC, 0x1000, 0x1FFF}) {
            program.Add(address, {w, k});
            address += 2;
        }
    }
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
        const auto word = static_cast<std::uint16_t>(w);
        const bool isRelative = (w & 0xF800) == 0xF000 || (w & 0xE000) == 0xC000;
        const bool isFar = (w & 0xFE0C) == 0x940C;  // jmp, call: placed above
        if (isRelative || isFar || program.Mnemonic(word) == "unknown") continue;
        if (program.IsTwoWord(word)) {  // lds, sts: data addresses vary with the register
            const auto k = static_cast<std::uint16_t>(w * 0x9E37u + 0x0060u);
            for (const std::uint16_t data :
                 {static_cast<std::uint16_t>(0x0000), k, static_cast<std::uint16_t>(0xFFFF)}) {
                program.Add(address, {word, data});
                address += 2;
            }
        } else {
            program.Add(address++, {word});
        }
    }
    AssembleAndCompare(avra, program, "ATmega2560");
}

TEST(AssemblerCheck, AvraWrapsRelativeJumpsLikeTheDecoders) {
    REQUIRE_TOOL(avra, "avra");
    Program program(kAt90s8515Mask);
    // rjmp and rcall in turn at every address of the 4K-word flash; n / 2 * 2731
    // (an odd factor) gives each of them 2048 different offsets of both signs.
    // rjmp 0xCFFE at 0 goes to the last word and rcall 0xD000 at the last word
    // goes to 0.
    for (std::int32_t n = 0; n <= kAt90s8515Mask; ++n) {
        const auto k = static_cast<std::uint16_t>((n / 2 * 2731) & 0xFFF);
        std::uint16_t w = static_cast<std::uint16_t>((n % 2 ? 0xD000 : 0xC000) | k);
        if (n == 0) w = 0xCFFE;
        if (n == kAt90s8515Mask) w = 0xD000;
        program.Add(n, {w});
    }
    AssembleAndCompare(avra, program, "AT90S8515");
}

}  // namespace
