/*
 * Turns what the flow pass found into marks, one byte per word address, and ties names to them.
 * FindLabels only ever adds bits, so a word reached from several sources keeps them all, in
 * whatever order they come. Name marks its addresses too and keeps the sorted list that NameOf
 * searches and CopyName copies from.
 */
#include "labels.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "instruction.h"

Labels FindLabels(std::span<const Line> lines, std::span<const LineRole> roles,
                  const FoundAddresses& found, const LabelRules& rules) {
    Labels labels(rules.below, rules.calledWords);
    // A call may name a word beyond the flash that its destination bits reach.
    const auto code = [&](const Line& line) {
        if (line.target < 0) return;
        labels.Destination(static_cast<std::size_t>(line.target), line.flow == Flow::kCall);
    };
    if (roles.empty()) {
        for (const Line& line : lines) code(line);
    } else {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (roles[i] == LineRole::kCode) {
                code(lines[i]);
            } else if (roles[i] == LineRole::kCodeAddress) {
                // Lines count in words, the image in bytes: the word at 0x40 starts at byte 0x80.
                labels.Label(ReadWord(rules.image + 2 * lines[i].address));
            }
        }
    }
    for (const std::uint32_t table : found.reads) labels.Label(table);
    for (const std::uint32_t routine : found.indirectCalls) {
        // Call alone accepts words up to calledWords, so without this test a routine past the
        // labels would be marked called but not labelled.
        if (routine < rules.below) {
            labels.Label(routine);
            labels.Call(routine);
        }
    }
    return labels;
}

void Labels::Name(std::vector<NamedLabel> names) {
    // Must precede the loop, which indexes kinds_ unchecked.
    std::erase_if(names, [&](const NamedLabel& n) { return n.address >= below_; });
    for (const NamedLabel& n : names) {
        kinds_[n.address] |= kLabelled | kNamed;
        longestName_ = std::max(longestName_, n.name.size());
    }
    names_ = std::move(names);
}

const std::string& Labels::NameOf(std::size_t address) const {
    // Needs ascending names and an address that has one; otherwise this yields a later name or
    // dereferences the end.
    return std::lower_bound(names_.begin(), names_.end(), address,
                            [](const NamedLabel& n, std::size_t a) { return n.address < a; })
        ->name;
}

char* Labels::CopyName(char* out, std::size_t address) const {
    const std::string& name = NameOf(address);
    // No terminator is written; the caller provides room, at most LongestName() bytes.
    std::memcpy(out, name.data(), name.size());
    return out + name.size();
}
