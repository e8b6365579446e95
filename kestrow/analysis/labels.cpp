#include "labels.h"

#include "instruction.h"
#include "registry.h"

Labels FindLabels(std::span<const Line> lines, std::span<const LineRole> roles,
                  std::span<const std::uint32_t> indirectCalls, const LabelRules& rules) {
    Labels labels{AddressSet(rules.below), AddressSet(rules.calledWords)};
    // A call may name a word beyond the flash that its destination bits reach.
    const auto code = [&](const Line& line) {
        if (line.target < 0) return;
        const auto target = static_cast<std::size_t>(line.target);
        if (target < rules.below) labels.labelled.set(target);
        if (FactsOf(line.form).does.flow == Flow::kCall) labels.called.set(target);
    };
    if (roles.empty()) {
        for (const Line& line : lines) code(line);
    } else {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (roles[i] == LineRole::kCode) {
                code(lines[i]);
            } else if (roles[i] == LineRole::kCodeAddress) {
                const std::uint16_t target = ReadWord(rules.image + 2 * lines[i].address);
                if (target < rules.below) labels.labelled.set(target);
            }
        }
    }
    for (const std::uint32_t routine : indirectCalls) {
        if (routine < rules.below) labels.called.set(routine);
    }
    return labels;
}
