// One decoded line: what decoding knows of the instruction at one word address,
// as values. Everything after decoding reads these, never text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "form_facts.h"
#include "form_table.h"

struct Line {
    std::int32_t address = -1;  // word address of its first word
    std::int32_t target = -1;   // its destination, -1 for none
    // 1 or 2; more for a stretch of erased or absent words that were not
    // decoded one by one (a gap: each of its words an unknown word 0xFFFF).
    std::uint32_t words = 1;
    FormId form = FormId::kUnknown;
    Flow flow = Flow::kInvalid;  // how control leaves it: its form's, at hand
    Operands operands{};
};

constexpr bool IsGap(const Line& line) {
    return line.form == FormId::kUnknown && line.words > 1;
}

// The index of the first of the lines (in address order) that begins at word
// `word` or after it; their count when none does.
inline std::size_t FirstLineFrom(std::span<const Line> lines, std::uint32_t word) {
    return static_cast<std::size_t>(std::lower_bound(lines.begin(), lines.end(), word,
                                                     [](const Line& line, std::uint32_t w) {
                                                         return static_cast<std::uint32_t>(
                                                                    line.address) < w;
                                                     }) -
                                    lines.begin());
}
