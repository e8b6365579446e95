// Hardware multiply, decoded for both devices alike.
#pragma once

#include "families.h"

// clang-format off
class MulInstruction : public TwoRegisterForm<0x9C00, 0x6000, "\tmul\t%s, %s\t\t; %04X %04X\n", writesR0R1> {};  // 1001 11rd dddd rrrr
class MulsInstruction : public PatternForm<0x0200, 0xFD00, RhRh4, "\tmuls\t%s, %s\t\t; %04X %04X\n", writesR0R1> {};  // 0000 0010 dddd rrrr
class MulsuInstruction : public PatternForm<0x0300, 0xFC88, RhRh3, "\tmulsu\t%s, %s\t\t; %04X %04X\n", writesR0R1> {};  // 0000 0011 0ddd 0rrr
class FmulInstruction : public PatternForm<0x0308, 0xFC80, RhRh3, "\tfmul\t%s, %s\t\t; %04X %04X\n", writesR0R1> {};  // 0000 0011 0ddd 1rrr
class FmulsInstruction : public PatternForm<0x0380, 0xFC08, RhRh3, "\tfmuls\t%s, %s\t\t; %04X %04X\n", writesR0R1> {};  // 0000 0011 1ddd 0rrr
class FmulsuInstruction : public PatternForm<0x0388, 0xFC00, RhRh3, "\tfmulsu\t%s, %s\t\t; %04X %04X\n", writesR0R1> {};  // 0000 0011 1ddd 1rrr
// clang-format on
