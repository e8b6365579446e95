// Which lines the flow did not reach are plainly data: the rest of them
// decode as plausible code and stay instructions.
#pragma once

#include <cstdint>
#include <vector>

#include "flow.h"

// What the listing shows a line as.
enum class LineRole : std::uint8_t {
    kCode,         // an instruction: reached, or plausible where the flow does not reach
    kData,         // bytes
    kCodeAddress,  // a word of a table the code reads: the code address it holds
};

// The role of each line: what the flow reached is code and the table words it
// read code addresses; of the rest, the runs that are plainly data are data.
std::vector<LineRole> LineRoles(const FlowInput& input, const FlowResult& flow);

// Whether a byte may stand in a quoted string of either assembler: printable,
// and none of the quotes and the backslash that avra or avr-as read apart.
constexpr bool IsStringByte(unsigned char c) {
    return c >= 0x20 && c <= 0x7E && c != '"' && c != '\'' && c != '\\';
}
