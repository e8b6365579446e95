// Bytes as the assemblers take data: rows of a data run, with text where it
// stands, and the rows of the EEPROM data block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "address_set.h"
#include "syntax.h"

// Writes the bytes as the syntax writes data: the string bytes among those
// `text` (from its byte `at` on) marks quoted, every other byte a number; where
// the syntax takes text alone on a line, each change between text and numbers
// starts a line. `comment` ends the first line. Returns the end; a row of 80
// bytes takes less than 1 200.
char* WriteDataText(char* out, const std::uint8_t* bytes, std::size_t count, const Syntax& syntax,
                    std::string_view comment, const AddressSet& text, std::size_t at);

// The rows of an EEPROM data block: 16 bytes a row in `directive` rows, the last
// row without its line feed; then a line feed, which is all an empty block gives.
void AppendDataBytes(std::string& text, const std::uint8_t* bytes, std::size_t count,
                     std::string_view directive);
