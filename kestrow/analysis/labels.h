// Which word addresses carry labels, and which of them are called routines
// ("sub" labels, with a separator before them).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "address_set.h"
#include "line.h"
#include "readable.h"

struct Labels {
    AddressSet labelled;  // destinations that a line of the listing names
    AddressSet called;    // destinations of call and rcall, and routines called through Z
};

struct LabelRules {
    std::uint32_t below;        // destinations from here on carry no label
    std::size_t calledWords;    // the words a call may name (more than the flash)
    const std::uint8_t* image;  // the words, for the code addresses of tables
};

// The labels of the lines as `roles` show them (every line code when it is
// empty): the destinations of code lines and the code addresses of table words.
Labels FindLabels(std::span<const Line> lines, std::span<const LineRole> roles,
                  std::span<const std::uint32_t> indirectCalls, const LabelRules& rules);
