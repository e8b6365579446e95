// One decoded line: what decoding knows of the instruction at one word address,
// as values. Everything after decoding reads these, never text.
#pragma once

#include <cstdint>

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
