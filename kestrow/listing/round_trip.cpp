// The round trip: the listing must assemble to the very image it came from.
// Each rule answers something the assembler does.

#include "entries.h"
#include "instruction.h"
#include "registry.h"

// An instruction stays as it is unless the assembler would refuse it or
// assemble other words:
//   - no form takes the word, or the assembler refuses the form for the part;
//   - on the reduced core, avr-as refuses r0..r15;
//   - a relative destination wraps around the end of the flash: avra refuses
//     a branch that wraps, and rjmp and rcall wrap in avra only on parts of
//     4K words (by its own idea of their size) and elsewhere assemble another
//     offset;
//   - a jmp or call has destination bits set that its line does not show;
//   - the second word of a two-word instruction lies past the image or the
//     flash: the assembler would write a word the image does not hold.
// Such an instruction becomes one data word per word it has in the image.
// Then every destination that no entry defines is written as a number, which
// the assembler takes as the same address.
std::vector<Entry> RoundTripEntries(std::span<const Entry> entries, std::span<const Line> lines,
                                    const Labels& labels, const RoundTripRules& rules) {
    const Part& part = *rules.part;
    const Syntax& syntax = *rules.syntax;
    const FormSet refused = part.*syntax.lacking | FormSet{FormId::kUnknown};
    const bool lowRegistersRefused = syntax.reducedCoreRefusesLowRegisters && part.ReducedCore();
    const auto word = [&](std::int32_t address) { return ReadWord(rules.image + 2 * address); };
    const auto exact = [&](const Entry& entry) {
        if (entry.kind != EntryKind::kInstruction) return true;  // written as the bytes they are
        const Line& line = lines[entry.line];
        const FormFacts& facts = FactsOf(line.form);
        if (refused.test(line.form)) return false;
        const std::uint16_t first = word(line.address);
        if (lowRegistersRefused && (((facts.registerFields & kFieldD5) && !(first & 0x0100)) ||
                                    ((facts.registerFields & kFieldR5) && !(first & 0x0200))))
            return false;
        if (line.words == 2 && static_cast<std::uint32_t>(line.address) + 1 >= rules.listed)
            return false;
        switch (facts.kind) {
            case FormKind::kBranch:
            case FormKind::kRelativeJump: {
                const std::int32_t offset = facts.kind == FormKind::kBranch
                                                ? Instruction::Offset7(first)
                                                : Instruction::Offset12(first);
                const std::int32_t destination = line.address + offset;
                return destination >= 0 &&
                       static_cast<std::uint32_t>(destination) < part.flashWords;
            }
            case FormKind::kFar:
                return Instruction::FarAddress(first, word(line.address + 1)) ==
                       static_cast<std::uint32_t>(line.target);
            default:
                return true;
        }
    };

    std::vector<Entry> rewritten;
    rewritten.reserve(entries.size() + 16);
    AddressSet starts(part.flashWords);  // the word addresses where an entry begins
    for (const Entry& entry : entries) {
        if (exact(entry)) {
            rewritten.push_back(entry);
            if (entry.kind != EntryKind::kSkipped)
                starts.set(static_cast<std::size_t>(entry.address));
            continue;
        }
        for (std::int32_t a = entry.address;
             a < entry.address + static_cast<std::int32_t>(entry.words); ++a) {
            if (static_cast<std::uint32_t>(a) >= rules.listed) break;
            rewritten.push_back(Entry{.kind = EntryKind::kDataWord, .address = a});
            starts.set(static_cast<std::size_t>(a));
        }
        rewritten.back().returns = entry.returns;  // separators as in the readable listing
    }
    for (Entry& entry : rewritten) {
        if (entry.kind != EntryKind::kInstruction || entry.target < 0) continue;
        const auto target = static_cast<std::size_t>(entry.target);
        entry.numericTarget = !(labels.Labelled(target) && starts.test(target));
    }
    return rewritten;
}
