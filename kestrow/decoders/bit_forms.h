// Status flags, register and I/O bits, MCU control.
#pragma once

#include "families.h"

// clang-format off
// Set status flag s: 1001 0100 0sss 1000.
class SecInstruction : public ExactForm<0x9408, "\tsec\t\t\t\t; %04X %04X\n", readsOnly> {};
// The flag number s sits in bits 6 to 4, so each next flag's word is 0x10 higher: 0x9418 has s =
// 1, and sei at 0x9478 has s = 7. The whole word is compared, hence a class per flag.
class SezInstruction : public ExactForm<0x9418, "\tsez\t\t\t\t; %04X %04X\n", readsOnly> {};
class SenInstruction : public ExactForm<0x9428, "\tsen\t\t\t\t; %04X %04X\n", readsOnly> {};
class SevInstruction : public ExactForm<0x9438, "\tsev\t\t\t\t; %04X %04X\n", readsOnly> {};
class SesInstruction : public ExactForm<0x9448, "\tses\t\t\t\t; %04X %04X\n", readsOnly> {};
class SehInstruction : public ExactForm<0x9458, "\tseh\t\t\t\t; %04X %04X\n", readsOnly> {};
class SetInstruction : public ExactForm<0x9468, "\tset\t\t\t\t; %04X %04X\n", readsOnly> {};
class SeiInstruction : public ExactForm<0x9478, "\tsei\t\t\t\t; %04X %04X\n", readsOnly> {};

// Clear status flag s: 1001 0100 1sss 1000.
class ClcInstruction : public ExactForm<0x9488, "\tclc\t\t\t\t; %04X %04X\n", readsOnly> {};
// Bit 7 tells clear from set: 0x9498 is sez's 0x9418 plus 0x80.
class ClzInstruction : public ExactForm<0x9498, "\tclz\t\t\t\t; %04X %04X\n", readsOnly> {};
class ClnInstruction : public ExactForm<0x94A8, "\tcln\t\t\t\t; %04X %04X\n", readsOnly> {};
class ClvInstruction : public ExactForm<0x94B8, "\tclv\t\t\t\t; %04X %04X\n", readsOnly> {};
class ClsInstruction : public ExactForm<0x94C8, "\tcls\t\t\t\t; %04X %04X\n", readsOnly> {};
class ClhInstruction : public ExactForm<0x94D8, "\tclh\t\t\t\t; %04X %04X\n", readsOnly> {};
class CltInstruction : public ExactForm<0x94E8, "\tclt\t\t\t\t; %04X %04X\n", readsOnly> {};
class CliInstruction : public ExactForm<0x94F8, "\tcli\t\t\t\t; %04X %04X\n", readsOnly> {};

// Register bit to and from the T flag: 1111 10fd dddd 0bbb.
class BldInstruction : public RegisterBitForm<0xF800, 0x0608, "\tbld\t%s, %i\t\t; %04X %04X\n", writesRd> {};
// Bit 9 must be set here and clear for bld, so no word fits both. 0xFB05 gives r16 and bit 5. The
// register is only read, as T is a status flag.
class BstInstruction : public RegisterBitForm<0xFA00, 0x0408, "\tbst\t%s, %i\t\t; %04X %04X\n", readsOnly> {};

// I/O bit: 1001 10f0 AAAA Abbb.
class SbiInstruction : public IoBitForm<0x9A00, 0x6500, "\tsbi\t%s, %i\t; %04X %04X\n", readsOnly> {};
// Bit 9 clear parts this from sbi. 0x982D gives I/O register 5, bit 5. Bit 8 must be clear too, as
// the skips sbic and sbis have it set.
class CbiInstruction : public IoBitForm<0x9800, 0x6700, "\tcbi\t%s, %i\t; %04X %04X\n", readsOnly> {};

// MCU control.
class NopInstruction : public ExactForm<0x0000, "\tnop\t\t\t\t; %04X %04X\n", readsOnly> {};
// Has nop's behaviour, since after a wake-up the core goes on with the next instruction.
class SleepInstruction : public ExactForm<0x9588, "\tsleep\t\t\t\t; %04X %04X\n", readsOnly> {};
class WdrInstruction : public ExactForm<0x95A8, "\twdr\t\t\t\t; %04X %04X\n", readsOnly> {};
class BreakInstruction : public ExactForm<0x9598, "\tbreak\t\t\t\t; %04X %04X\n", readsOnly> {};
// clang-format on
