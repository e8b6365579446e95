// Loads, stores, program memory, I/O and stack.
#pragma once

#include "families.h"

// clang-format off
// Indirect loads: 1001 000d dddd pppp (X, Y+, -Y, Z+, -Z), 1000 000d dddd p000 (Y, Z).
class LdXInstruction : public OneRegisterForm<0x900C, 0x6E03, "\tld\t%s, X\t\t; %04X %04X\n", Does(Effect::kLoad, 26)> {};
// 26, 28 and 30 are the low registers of the pointer pairs X, Y and Z. Post-increment and
// pre-decrement change the pair as well as Rd, hence an effect different from that of the plain
// load.
class LdXPlusInstruction : public OneRegisterForm<0x900D, 0x6E02, "\tld\t%s, X+\t\t; %04X %04X\n", Does(Effect::kLoadMovesPointer, 26)> {};
class LdMinusXInstruction : public OneRegisterForm<0x900E, 0x6E01, "\tld\t%s, -X\t\t; %04X %04X\n", Does(Effect::kLoadMovesPointer, 26)> {};
// Same bits as ldd with displacement 0: 0x8188 satisfies this pattern with Rd = r24 and also that
// of LddYInstruction, so the forms' order in the registry decides which one lists it.
class LdYInstruction : public OneRegisterForm<0x8008, 0x7E07, "\tld\t%s, Y\t\t; %04X %04X\n", Does(Effect::kLoad, 28)> {};
// Bit 12 is set here, while the plain and displaced Y forms require it clear, so no word fits
// both.
class LdYPlusInstruction : public OneRegisterForm<0x9009, 0x6E06, "\tld\t%s, Y+\t\t; %04X %04X\n", Does(Effect::kLoadMovesPointer, 28)> {};
class LdMinusYInstruction : public OneRegisterForm<0x900A, 0x6E05, "\tld\t%s, -Y\t\t; %04X %04X\n", Does(Effect::kLoadMovesPointer, 28)> {};
class LdZInstruction : public OneRegisterForm<0x8000, 0x7E0F, "\tld\t%s, Z\t\t; %04X %04X\n", Does(Effect::kLoad, 30)> {};
// The low four bits 0001 are what tell this load from lds, which has 0000 there and takes a second
// word.
class LdZPlusInstruction : public OneRegisterForm<0x9001, 0x6E0E, "\tld\t%s, Z+\t\t; %04X %04X\n", Does(Effect::kLoadMovesPointer, 30)> {};
class LdMinusZInstruction : public OneRegisterForm<0x9002, 0x6E0D, "\tld\t%s, -Z\t\t; %04X %04X\n", Does(Effect::kLoadMovesPointer, 30)> {};

// Indirect stores: 1001 001r rrrr pppp, 1000 001r rrrr p000.
class StXInstruction : public OneRegisterForm<0x920C, 0x6C03, "\tst\tX, %s\t\t\t; %04X %04X\n", readsOnly> {};
// Stores differ from the matching loads in bit 9: 0x920D here, 0x900D for ld with X+. Rr is only
// read, but X moves, so this cannot be readsOnly like the plain store.
class StXPlusInstruction : public OneRegisterForm<0x920D, 0x6C02, "\tst\tX+, %s\t\t; %04X %04X\n", Does(Effect::kStoreMovesPointer, 26)> {};
class StMinusXInstruction : public OneRegisterForm<0x920E, 0x6C01, "\tst\t-X, %s\t\t; %04X %04X\n", Does(Effect::kStoreMovesPointer, 26)> {};
// Overlaps std with displacement 0 in the same way as the plain Y load overlaps ldd.
class StYInstruction : public OneRegisterForm<0x8208, 0x7C07, "\tst\tY, %s\t\t\t; %04X %04X\n", readsOnly> {};
class StYPlusInstruction : public OneRegisterForm<0x9209, 0x6C06, "\tst\tY+, %s\t\t; %04X %04X\n", Does(Effect::kStoreMovesPointer, 28)> {};
class StMinusYInstruction : public OneRegisterForm<0x920A, 0x6C05, "\tst\t-Y, %s\t\t; %04X %04X\n", Does(Effect::kStoreMovesPointer, 28)> {};
class StZInstruction : public OneRegisterForm<0x8200, 0x7C0F, "\tst\tZ, %s\t\t\t; %04X %04X\n", readsOnly> {};
class StZPlusInstruction : public OneRegisterForm<0x9201, 0x6C0E, "\tst\tZ+, %s\t\t; %04X %04X\n", Does(Effect::kStoreMovesPointer, 30)> {};
class StMinusZInstruction : public OneRegisterForm<0x9202, 0x6C0D, "\tst\t-Z, %s\t\t; %04X %04X\n", Does(Effect::kStoreMovesPointer, 30)> {};

// With displacement: 10q0 qqfd dddd pqqq.
class LddYInstruction : public PatternForm<0x8008, 0x5200, RdDisplacement, "\tldd\t%s, Y+%i\t\t; %04X %04X\n", Does(Effect::kLoad, 28)> {};
// Bit 3 chooses the pointer, clear for Z and set for Y. For 0xAD87 the displacement bits give 32 +
// 24 + 7 = 63 and bits 8..4 give 24, so it reads ldd r24, Z+63.
class LddZInstruction : public PatternForm<0x8000, 0x5208, RdDisplacement, "\tldd\t%s, Z+%i\t\t; %04X %04X\n", Does(Effect::kLoad, 30)> {};
// The displacement is printed before the register, the reverse of ldd, so the operand class and
// the order of %i and %s must change together.
class StdYInstruction : public PatternForm<0x8208, 0x5000, DisplacementRr, "\tstd\tY+%i, %s\t\t; %04X %04X\n", readsOnly> {};
class StdZInstruction : public PatternForm<0x8200, 0x5008, DisplacementRr, "\tstd\tZ+%i, %s\t\t; %04X %04X\n", readsOnly> {};

// Direct: 1001 00fd dddd 0000, then the 16-bit data address.
class LdsInstruction : public TwoWordForm<0x9000, 0x6E0F, RdDirect, "\tlds\t%s, 0x%04X\t\t; %04X %04X %04X\n", writesRd> {};
// The words 0x9380 0x0100 store r24 at data address 0x0100. The format has one more %04X at its
// end than the one-word forms, for the second word.
class StsInstruction : public TwoWordForm<0x9200, 0x6C0F, DirectRr, "\tsts\t0x%04X, %s\t\t; %04X %04X %04X\n", readsOnly> {};

// Program memory.
class LpmInstruction : public ExactForm<0x95C8, "\tlpm\t\t\t\t; %04X %04X\n", Does(Effect::kLpm)> {};
class LpmZInstruction : public OneRegisterForm<0x9004, 0x6E0B, "\tlpm\t%s, Z\t\t; %04X %04X\n", Does(Effect::kLpm)> {};
// Z moves past the byte read, so this needs an effect of its own beside kLpm.
class LpmZPlusInstruction : public OneRegisterForm<0x9005, 0x6E0A, "\tlpm\t%s, Z+\t\t; %04X %04X\n", Does(Effect::kLpmPlus)> {};
// Takes no operands: the byte at RAMPZ:Z goes to r0, as the bare lpm does with Z alone.
class ElpmInstruction : public ExactForm<0x95D8, "\telpm\t\t\t\t; %04X %04X\n", Does(Effect::kElpm)> {};
class ElpmZInstruction : public OneRegisterForm<0x9006, 0x6E09, "\telpm\t%s, Z\t\t; %04X %04X\n", Does(Effect::kElpm)> {};
class ElpmZPlusInstruction : public OneRegisterForm<0x9007, 0x6E08, "\telpm\t%s, Z+\t\t; %04X %04X\n", Does(Effect::kElpmPlus)> {};
// Writes program memory and leaves the general registers as they are, hence readsOnly.
class SpmInstruction : public ExactForm<0x95E8, "\tspm\t\t\t\t; %04X %04X\n", readsOnly> {};

// I/O space: 1011 fAAd dddd AAAA.
class InInstruction : public PatternForm<0xB000, 0x4800, RdIo, "\tin\t%s, %s\t\t; %04X %04X\n", writesRd> {};
// The address is split around the register field: 0xBFCD has 11 in bits 10..9 and 1101 in bits
// 3..0, which gives 0x3D, and r28 in bits 8..4.
class OutInstruction : public PatternForm<0xB800, 0x4000, IoRr, "\tout\t%s, %s\t\t; %04X %04X\n", Does(Effect::kOut)> {};

// Stack: 1001 00fd dddd 1111.
class PushInstruction : public OneRegisterForm<0x920F, 0x6C00, "\tpush\t%s\t\t\t; %04X %04X\n", readsOnly> {};
// Only bits 8..4 are free, so the form takes 32 words, 0x900F to 0x91FF in steps of 0x10.
class PopInstruction : public OneRegisterForm<0x900F, 0x6E00, "\tpop\t%s\t\t\t; %04X %04X\n", writesRd> {};
// clang-format on
