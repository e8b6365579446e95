// Which lines the flow did not reach are plainly data: the rest of them
// decode as plausible code and stay instructions.
#pragma once

#include <vector>

#include "flow.h"

// One flag per line: list it as data.
std::vector<std::uint8_t> DataLines(const FlowInput& input, const FlowResult& flow);

// Whether a byte may stand in a quoted string of either assembler: printable,
// and none of the quotes and the backslash that avra or avr-as read apart.
constexpr bool IsStringByte(unsigned char c) {
    return c >= 0x20 && c <= 0x7E && c != '"' && c != '\'' && c != '\\';
}
