// Immediate operands and register pairs.
#pragma once

#include "families.h"

// clang-format off
// r16..r31 with an 8-bit immediate: ffff KKKK dddd KKKK.
class AndiInstruction : public ImmediateForm<0x7000, 0x8000, "\tandi\t%s, 0x%02X\t\t; %04X %04X\n", writesRd> {};  // 0111
class CpiInstruction : public ImmediateForm<0x3000, 0xC000, "\tcpi\t%s, 0x%02X\t\t; %04X %04X\n", Does(Effect::kCpi)> {};  // 0011
class LdiInstruction : public ImmediateForm<0xE000, 0x1000, "\tldi\t%s, 0x%02X\t\t; %04X %04X\n", Does(Effect::kLdi)> {};  // 1110
class OriInstruction : public ImmediateForm<0x6000, 0x9000, "\tori\t%s, 0x%02X\t\t; %04X %04X\n", writesRd> {};  // 0110
class SbciInstruction : public ImmediateForm<0x4000, 0xB000, "\tsbci\t%s, 0x%02X\t\t; %04X %04X\n", Does(Effect::kSbci)> {};  // 0100
class SubiInstruction : public ImmediateForm<0x5000, 0xA000, "\tsubi\t%s, 0x%02X\t\t; %04X %04X\n", Does(Effect::kSubi)> {};  // 0101

// ldi Rd, 0xFF: 1110 1111 dddd 1111.
class SerInstruction : public PatternForm<0xEF0F, 0x1000, Rh, "\tser\t%s\t\t\t; %04X %04X\n", writesRd> {};

// Upper register pairs with a 6-bit immediate: 1001 011f KKdd KKKK.
class AdiwInstruction : public WordImmediateForm<0x9600, 0x6900, "\tadiw\t%s, 0x%02X\t\t; %04X %04X\n", Does(Effect::kAdiw)> {};
class SbiwInstruction : public WordImmediateForm<0x9700, 0x6800, "\tsbiw\t%s, 0x%02X\t\t; %04X %04X\n", Does(Effect::kSbiw)> {};

// Register pair copy: 0000 0001 dddd rrrr.
class MovwInstruction : public PatternForm<0x0100, 0xFE00, PairPair, "\tmovw\t%s, %s\t\t; %04X %04X\n", Does(Effect::kMovw)> {};
// clang-format on
