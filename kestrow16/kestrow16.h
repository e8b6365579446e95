// kestrow16, the procedural AVR disassembler: reads an Intel HEX flash image and lists at
// most 4096 words of it as assembler source on standard output.
#pragma once

#include <cstdint>

// The whole run; returns the exit status. main only forwards to it.
int Kestrow16Main(int argc, char* argv[]);

// The decoding step for one word, as both passes run it: `next` is the word after it and
// `address` its word address. Returns the instruction text ("" when the word matches no
// form) and sets `twoWords` for lds and sts. Jump targets are marked in the label bitmap.
const char* DecodeWord(std::uint16_t opcode, std::uint16_t next, std::uint16_t address,
                       bool& twoWords);
