// Arithmetic and logic on general registers.
#pragma once

#include "families.h"

// clang-format off
// Two registers: 0000 ffrd dddd rrrr and neighbours.
class AdcInstruction : public TwoRegisterForm<0x1C00, 0xE000, "\tadc\t%s, %s\t\t; %04X %04X\n", writesRd> {};  // 0001 11rd dddd rrrr
class AddInstruction : public TwoRegisterForm<0x0C00, 0xF000, "\tadd\t%s, %s\t\t; %04X %04X\n", writesRd> {};  // 0000 11rd dddd rrrr
class AndInstruction : public TwoRegisterForm<0x2000, 0xDC00, "\tand\t%s, %s\t\t; %04X %04X\n", writesRd> {};  // 0010 00rd dddd rrrr
class CpInstruction : public TwoRegisterForm<0x1400, 0xE800, "\tcp\t%s, %s\t\t; %04X %04X\n", readsOnly> {};  // 0001 01rd dddd rrrr
class CpcInstruction : public TwoRegisterForm<0x0400, 0xF800, "\tcpc\t%s, %s\t\t; %04X %04X\n", readsOnly> {};  // 0000 01rd dddd rrrr
class CpseInstruction : public TwoRegisterForm<0x1000, 0xEC00, "\tcpse\t%s, %s\t\t; %04X %04X\n", skips> {};  // 0001 00rd dddd rrrr
class EorInstruction : public TwoRegisterForm<0x2400, 0xD800, "\teor\t%s, %s\t\t; %04X %04X\n", writesRd> {};  // 0010 01rd dddd rrrr
class MovInstruction : public TwoRegisterForm<0x2C00, 0xD000, "\tmov\t%s, %s\t\t; %04X %04X\n", Does(Effect::kMov)> {};  // 0010 11rd dddd rrrr
class OrInstruction : public TwoRegisterForm<0x2800, 0xD400, "\tor\t%s, %s\t\t; %04X %04X\n", writesRd> {};  // 0010 10rd dddd rrrr
class SbcInstruction : public TwoRegisterForm<0x0800, 0xF400, "\tsbc\t%s, %s\t\t; %04X %04X\n", writesRd> {};  // 0000 10rd dddd rrrr
class SubInstruction : public TwoRegisterForm<0x1800, 0xE400, "\tsub\t%s, %s\t\t; %04X %04X\n", writesRd> {};  // 0001 10rd dddd rrrr

// The same encodings with Rd = Rr (all five bits), placed before their base forms.
class LslInstruction : public EqualRegisterAlias<0x0C00, 0xF000, "\tlsl\t%s\t\t\t; %04X %04X\n", writesRd> {};  // add Rd, Rd
class RolInstruction : public EqualRegisterAlias<0x1C00, 0xE000, "\trol\t%s\t\t\t; %04X %04X\n", writesRd> {};  // adc Rd, Rd
class TstInstruction : public EqualRegisterAlias<0x2000, 0xDC00, "\ttst\t%s\t\t\t; %04X %04X\n", readsOnly> {};  // and Rd, Rd
class ClrInstruction : public EqualRegisterAlias<0x2400, 0xD800, "\tclr\t%s\t\t\t; %04X %04X\n", writesRd> {};  // eor Rd, Rd

// One register: 1001 010d dddd ffff.
class ComInstruction : public OneRegisterForm<0x9400, 0x6A0F, "\tcom\t%s\t\t\t; %04X %04X\n", writesRd> {};  // .... 0000
class NegInstruction : public OneRegisterForm<0x9401, 0x6A0E, "\tneg\t%s\t\t\t; %04X %04X\n", writesRd> {};  // .... 0001
class SwapInstruction : public OneRegisterForm<0x9402, 0x6A0D, "\tswap\t%s\t\t\t; %04X %04X\n", writesRd> {};  // .... 0010
class IncInstruction : public OneRegisterForm<0x9403, 0x6A0C, "\tinc\t%s\t\t\t; %04X %04X\n", writesRd> {};  // .... 0011
class AsrInstruction : public OneRegisterForm<0x9405, 0x6A0A, "\tasr\t%s\t\t\t; %04X %04X\n", writesRd> {};  // .... 0101
class LsrInstruction : public OneRegisterForm<0x9406, 0x6A09, "\tlsr\t%s\t\t\t; %04X %04X\n", writesRd> {};  // .... 0110
class RorInstruction : public OneRegisterForm<0x9407, 0x6A08, "\tror\t%s\t\t\t; %04X %04X\n", writesRd> {};  // .... 0111
class DecInstruction : public OneRegisterForm<0x940A, 0x6A05, "\tdec\t%s\t\t\t; %04X %04X\n", writesRd> {};  // .... 1010
// clang-format on
