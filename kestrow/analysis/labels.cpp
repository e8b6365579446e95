#include "labels.h"

#include "instruction.h"
#include "registry.h"

Labels FindLabels(std::span<const Line> lines, std::span<const LineRole> roles,
                  std::span<const std::uint32_t> indirectCalls, const LabelRules& rules) {
    Labels labels{AddressSet(rules.below), AddressSet(rules.calledWords)};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const LineRole role = roles.empty() ? LineRole::kCode : roles[i];
        const std::int32_t target = role == LineRole::kCodeAddress
                                        ? ReadWord(rules.image + 2 * line.address)
                                    : role == LineRole::kData ? -1
                                                              : line.target;
        if (target >= 0 && static_cast<std::uint32_t>(target) < rules.below)
            labels.labelled.set(static_cast<std::size_t>(target));
        // A call may name a word beyond the flash that its destination bits reach.
        if (role == LineRole::kCode && FactsOf(line.form).does.flow == Flow::kCall &&
            line.target >= 0)
            labels.called.set(static_cast<std::size_t>(line.target));
    }
    for (const std::uint32_t routine : indirectCalls) {
        if (routine < rules.below) labels.called.set(routine);
    }
    return labels;
}
