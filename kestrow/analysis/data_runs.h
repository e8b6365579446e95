// What the listing shows each line as, once the flow pass has run, and what
// counts as text among the bytes of data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "address_set.h"
#include "flow.h"
#include "line.h"

// Whether a byte may stand in a quoted string of either assembler: printable,
// and none of the quotes and the backslash that avra or avr-as read apart.
constexpr bool IsStringByte(unsigned char c) {
    return c >= 0x20 && c <= 0x7E && c != '"' && c != '\'' && c != '\\';
}

// Whether `count` bytes hold text: four printable characters or more, ended by
// a zero byte.
bool HoldsText(const std::uint8_t* bytes, std::size_t count);

// The bytes of the data lines that are text: printable runs (blanks, tabs and
// line ends among them) of three characters or more, a letter or a digit among
// them, that end in a zero byte, with it, and printable runs of 24 or more
// that read as words. Every other byte of data is a number to the listing, so
// that no binary table reads as words. A run ends where an object begins:
// `starts`, byte addresses, ascending (where the code reads a table, where an
// operand names one); a zero there still ends its text, and stays the object's.
AddressSet TextBytes(const std::uint8_t* image, std::span<const Line> lines,
                     std::span<const LineRole> roles, std::uint32_t listed,
                     std::span<const std::uint32_t> starts = {});
