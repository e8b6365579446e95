// Every instruction form, one row or more each: the word(s) at a word address
// for a device, and the whole line and destination the decode pass gets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "decode_support.h"
#include "flow_forms.h"
#include "register_forms.h"
#include "transfer_forms.h"

namespace {

using decoder_test::DecodePass;
using decoder_test::DecodeWords;
using decoder_test::kAt90s8515Mask;
using decoder_test::kAtmega161Mask;

// Zero can stand for "no particular device" because neither real mask is zero. A row marked this
// way is tested twice, once under each mask, so a relative destination in it must come out the
// same under both: rjmp 0xC7FF at 0x0010 reaches 0x0810, which fits 0x0FFF as well as 0x1FFF. A
// relative destination that wraps needs one row per mask. jmp to 0x1FFF may still use it, since
// the far target is not cut to the device's mask.
constexpr std::uint16_t kBoth = 0;  // the row holds for either device

// The table fills this aggregate by position, so changing the order of the fields silently changes
// the meaning of every row or stops it compiling.
struct Row {
    // The element count is itself an expectation: one word means Decode must leave address and
    // pointer where they were, two mean it must move both by one. The list must not be empty,
    // because Describe reads the first element.
    std::vector<std::uint16_t> words;  // one, or two for jmp, call, lds, sts
    // A word address, not a byte address. It is the base of relative destinations and is also
    // printed after the semicolon: 0xF028 holds k = 5, so at 0x0100 it goes to 0x0100 + 5 + 1 =
    // 0x0106.
    std::int32_t address;
    std::uint16_t mask;  // kAt90s8515Mask, kAtmega161Mask or kBoth
    // Compared character by character, so the tabs before the semicolon and the final newline
    // count. Their number varies with the width of the operands, as "st X, ZH" with three tabs and
    // "st X+, r2" with two show.
    const char* line;
    // -1 means the line has no destination. Zero cannot mean that, because word 0 is a real
    // destination: brne 0xF7F9 at 0x0000 branches to itself.
    std::int32_t target;
};

// Operand fields are distinct and non-zero where the form allows, so a
// swapped or misplaced field changes the line.
const std::vector<Row> kRows = {
    // Two registers: Rd in bits 8..4, Rr in bit 9 and bits 3..0.
    {{0x1C12}, 0x0010, kBoth, "\tadc\tr1, r2\t\t; 0010 1C12\n", -1},
    {{0x0E34}, 0x0010, kBoth, "\tadd\tr3, r20\t\t; 0010 0E34\n", -1},
    {{0x2056}, 0x0010, kBoth, "\tand\tr5, r6\t\t; 0010 2056\n", -1},
    {{0x171E}, 0x0010, kBoth, "\tcp\tr17, ZL\t\t; 0010 171E\n", -1},
    {{0x05A9}, 0x0010, kBoth, "\tcpc\tXL, r9\t\t; 0010 05A9\n", -1},
    {{0x1087}, 0x0010, kBoth, "\tcpse\tr8, r7\t\t; 0010 1087\n", -1},
    {{0x2412}, 0x0010, kBoth, "\teor\tr1, r2\t\t; 0010 2412\n", -1},
    {{0x2F89}, 0x0010, kBoth, "\tmov\tr24, r25\t\t; 0010 2F89\n", -1},
    {{0x28BC}, 0x0010, kBoth, "\tor\tr11, r12\t\t; 0010 28BC\n", -1},
    {{0x0AED}, 0x0010, kBoth, "\tsbc\tr14, YH\t\t; 0010 0AED\n", -1},
    {{0x1BFB}, 0x0010, kBoth, "\tsub\tZH, XH\t\t; 0010 1BFB\n", -1},
    // Equal registers print the plain form unless an alias exists.
    {{0x2FFF}, 0x0010, kBoth, "\tmov\tZH, ZH\t\t; 0010 2FFF\n", -1},
    {{0x1055}, 0x0010, kBoth, "\tcpse\tr5, r5\t\t; 0010 1055\n", -1},
    {{0x1800}, 0x0010, kBoth, "\tsub\tr0, r0\t\t; 0010 1800\n", -1},
    {{0x0BFF}, 0x0010, kBoth, "\tsbc\tZH, ZH\t\t; 0010 0BFF\n", -1},
    // The aliases compare the full 5-bit register numbers.
    {{0x0F33}, 0x0010, kBoth, "\tlsl\tr19\t\t\t; 0010 0F33\n", -1},
    {{0x0FFF}, 0x0010, kBoth, "\tlsl\tZH\t\t\t; 0010 0FFF\n", -1},
    {{0x0C00}, 0x0010, kBoth, "\tlsl\tr0\t\t\t; 0010 0C00\n", -1},
    {{0x0F00}, 0x0010, kBoth, "\tlsl\tr16\t\t\t; 0010 0F00\n", -1},
    {{0x0D00}, 0x0010, kBoth, "\tadd\tr16, r0\t\t; 0010 0D00\n", -1},
    {{0x0E00}, 0x0010, kBoth, "\tadd\tr0, r16\t\t; 0010 0E00\n", -1},
    {{0x0C01}, 0x0010, kBoth, "\tadd\tr0, r1\t\t; 0010 0C01\n", -1},
    {{0x1FFF}, 0x0010, kBoth, "\trol\tZH\t\t\t; 0010 1FFF\n", -1},
    {{0x1C00}, 0x0010, kBoth, "\trol\tr0\t\t\t; 0010 1C00\n", -1},
    {{0x1D00}, 0x0010, kBoth, "\tadc\tr16, r0\t\t; 0010 1D00\n", -1},
    {{0x2077}, 0x0010, kBoth, "\ttst\tr7\t\t\t; 0010 2077\n", -1},
    {{0x2000}, 0x0010, kBoth, "\ttst\tr0\t\t\t; 0010 2000\n", -1},
    {{0x2201}, 0x0010, kBoth, "\tand\tr0, r17\t\t; 0010 2201\n", -1},
    {{0x27CC}, 0x0010, kBoth, "\tclr\tYL\t\t\t; 0010 27CC\n", -1},
    {{0x2400}, 0x0000, kBoth, "\tclr\tr0\t\t\t; 0000 2400\n", -1},
    {{0x2401}, 0x0000, kBoth, "\teor\tr0, r1\t\t; 0000 2401\n", -1},
    {{0x27FF}, 0x0000, kBoth, "\tclr\tZH\t\t\t; 0000 27FF\n", -1},
    // One register: 1001 010d dddd with a fixed low nibble.
    {{0x9440}, 0x0010, kBoth, "\tcom\tr4\t\t\t; 0010 9440\n", -1},
    {{0x9551}, 0x0010, kBoth, "\tneg\tr21\t\t\t; 0010 9551\n", -1},
    {{0x94A2}, 0x0010, kBoth, "\tswap\tr10\t\t\t; 0010 94A2\n", -1},
    {{0x9403}, 0x0010, kBoth, "\tinc\tr0\t\t\t; 0010 9403\n", -1},
    {{0x95F3}, 0x0010, kBoth, "\tinc\tZH\t\t\t; 0010 95F3\n", -1},
    {{0x9525}, 0x0010, kBoth, "\tasr\tr18\t\t\t; 0010 9525\n", -1},
    {{0x9426}, 0x0010, kBoth, "\tlsr\tr2\t\t\t; 0010 9426\n", -1},
    {{0x95B7}, 0x0010, kBoth, "\tror\tXH\t\t\t; 0010 95B7\n", -1},
    {{0x94DA}, 0x0010, kBoth, "\tdec\tr13\t\t\t; 0010 94DA\n", -1},
    {{0x95FA}, 0x0010, kBoth, "\tdec\tZH\t\t\t; 0010 95FA\n", -1},

    // Register and immediate: r16 + bits 7..4, K in bits 11..8 and 3..0.
    {{0x751A}, 0x0020, kBoth, "\tandi\tr17, 0x5A\t\t; 0020 751A\n", -1},
    {{0x7F0F}, 0x0020, kBoth, "\tandi\tr16, 0xFF\t\t; 0020 7F0F\n", -1},
    {{0x7000}, 0x0020, kBoth, "\tandi\tr16, 0x00\t\t; 0020 7000\n", -1},
    {{0x3CE3}, 0x0020, kBoth, "\tcpi\tZL, 0xC3\t\t; 0020 3CE3\n", -1},
    {{0x3FFF}, 0x0020, kBoth, "\tcpi\tZH, 0xFF\t\t; 0020 3FFF\n", -1},
    {{0xE5A3}, 0x0020, kBoth, "\tldi\tXL, 0x53\t\t; 0020 E5A3\n", -1},
    {{0xE0FF}, 0x0020, kBoth, "\tldi\tZH, 0x0F\t\t; 0020 E0FF\n", -1},
    {{0xEF0E}, 0x0020, kBoth, "\tldi\tr16, 0xFE\t\t; 0020 EF0E\n", -1},
    {{0x6841}, 0x0020, kBoth, "\tori\tr20, 0x81\t\t; 0020 6841\n", -1},
    {{0x6FFF}, 0x0020, kBoth, "\tori\tZH, 0xFF\t\t; 0020 6FFF\n", -1},
    {{0x4ABC}, 0x0020, kBoth, "\tsbci\tXH, 0xAC\t\t; 0020 4ABC\n", -1},
    {{0x536E}, 0x0020, kBoth, "\tsubi\tr22, 0x3E\t\t; 0020 536E\n", -1},
    {{0x5000}, 0x0020, kBoth, "\tsubi\tr16, 0x00\t\t; 0020 5000\n", -1},
    // ser is ldi with K = 0xFF.
    {{0xEF0F}, 0x0020, kBoth, "\tser\tr16\t\t\t; 0020 EF0F\n", -1},
    {{0xEF7F}, 0x0020, kBoth, "\tser\tr23\t\t\t; 0020 EF7F\n", -1},
    {{0xEFFF}, 0x0020, kBoth, "\tser\tZH\t\t\t; 0020 EFFF\n", -1},
    // Upper register pairs: the low register of the pair, K in bits 7..6 and 3..0.
    {{0x9601}, 0x0020, kBoth, "\tadiw\tr24, 0x01\t\t; 0020 9601\n", -1},
    {{0x96A5}, 0x0020, kBoth, "\tadiw\tYL, 0x25\t\t; 0020 96A5\n", -1},
    {{0x96FF}, 0x0020, kBoth, "\tadiw\tZL, 0x3F\t\t; 0020 96FF\n", -1},
    {{0x97CF}, 0x0020, kBoth, "\tsbiw\tr24, 0x3F\t\t; 0020 97CF\n", -1},
    {{0x9752}, 0x0020, kBoth, "\tsbiw\tXL, 0x12\t\t; 0020 9752\n", -1},
    {{0x0123}, 0x0020, kBoth, "\tmovw\tr5:r4, r7:r6\t\t; 0020 0123\n", -1},
    {{0x01D9}, 0x0020, kBoth, "\tmovw\tXH:XL, r19:r18\t\t; 0020 01D9\n", -1},
    {{0x01FF}, 0x0020, kBoth, "\tmovw\tZH:ZL, ZH:ZL\t\t; 0020 01FF\n", -1},
    {{0x0100}, 0x0020, kBoth, "\tmovw\tr1:r0, r1:r0\t\t; 0020 0100\n", -1},

    // Multiplies.
    {{0x9C12}, 0x0030, kBoth, "\tmul\tr1, r2\t\t; 0030 9C12\n", -1},
    {{0x9FFF}, 0x0030, kBoth, "\tmul\tZH, ZH\t\t; 0030 9FFF\n", -1},
    {{0x9C00}, 0x0030, kBoth, "\tmul\tr0, r0\t\t; 0030 9C00\n", -1},
    {{0x0234}, 0x0030, kBoth, "\tmuls\tr19, r20\t\t; 0030 0234\n", -1},
    {{0x02FF}, 0x0030, kBoth, "\tmuls\tZH, ZH\t\t; 0030 02FF\n", -1},
    {{0x0312}, 0x0030, kBoth, "\tmulsu\tr17, r18\t\t; 0030 0312\n", -1},
    {{0x0377}, 0x0030, kBoth, "\tmulsu\tr23, r23\t\t; 0030 0377\n", -1},
    {{0x035B}, 0x0030, kBoth, "\tfmul\tr21, r19\t\t; 0030 035B\n", -1},
    {{0x0308}, 0x0030, kBoth, "\tfmul\tr16, r16\t\t; 0030 0308\n", -1},
    {{0x03A6}, 0x0030, kBoth, "\tfmuls\tr18, r22\t\t; 0030 03A6\n", -1},
    {{0x0380}, 0x0030, kBoth, "\tfmuls\tr16, r16\t\t; 0030 0380\n", -1},
    {{0x039C}, 0x0030, kBoth, "\tfmulsu\tr17, r20\t\t; 0030 039C\n", -1},
    {{0x03FF}, 0x0030, kBoth, "\tfmulsu\tr23, r23\t\t; 0030 03FF\n", -1},

    // Conditional branches: target = address + k + 1, k in bits 9..3.
    {{0xF028}, 0x0100, kBoth, "\tbrlo\tavr0106\t\t; 0100 F028\n", 0x0106},
    {{0xF011}, 0x0010, kBoth, "\tbreq\tavr0013\t\t; 0010 F011\n", 0x0013},
    {{0xF3F2}, 0x0100, kBoth, "\tbrmi\tavr00FF\t\t; 0100 F3F2\n", 0x00FF},
    {{0xF1FB}, 0x0100, kBoth, "\tbrvs\tavr0140\t\t; 0100 F1FB\n", 0x0140},
    {{0xF204}, 0x0100, kBoth, "\tbrlt\tavr00C1\t\t; 0100 F204\n", 0x00C1},
    {{0xF005}, 0x0100, kBoth, "\tbrhs\tavr0101\t\t; 0100 F005\n", 0x0101},
    {{0xF056}, 0x0100, kBoth, "\tbrts\tavr010B\t\t; 0100 F056\n", 0x010B},
    {{0xF3B7}, 0x0100, kBoth, "\tbrie\tavr00F7\t\t; 0100 F3B7\n", 0x00F7},
    {{0xF408}, 0x0100, kBoth, "\tbrsh\tavr0102\t\t; 0100 F408\n", 0x0102},
    {{0xF7F9}, 0x0000, kBoth, "\tbrne\tavr0000\t\t; 0000 F7F9\n", 0x0000},
    {{0xF502}, 0x0100, kBoth, "\tbrpl\tavr0121\t\t; 0100 F502\n", 0x0121},
    {{0xF6FB}, 0x0100, kBoth, "\tbrvc\tavr00E0\t\t; 0100 F6FB\n", 0x00E0},
    {{0xF43C}, 0x0100, kBoth, "\tbrge\tavr0108\t\t; 0100 F43C\n", 0x0108},
    {{0xF4A5}, 0x0100, kBoth, "\tbrhc\tavr0115\t\t; 0100 F4A5\n", 0x0115},
    {{0xF7FE}, 0x0100, kBoth, "\tbrtc\tavr0100\t\t; 0100 F7FE\n", 0x0100},
    {{0xF41F}, 0x0100, kBoth, "\tbrid\tavr0104\t\t; 0100 F41F\n", 0x0104},
    // Past either end of the flash a destination wraps to the other end.
    {{0xF201}, 0x0020, kAt90s8515Mask, "\tbreq\tavr0FE1\t\t; 0020 F201\n", 0x0FE1},
    {{0xF201}, 0x0020, kAtmega161Mask, "\tbreq\tavr1FE1\t\t; 0020 F201\n", 0x1FE1},
    {{0xF1FB}, 0x0FF0, kAt90s8515Mask, "\tbrvs\tavr0030\t\t; 0FF0 F1FB\n", 0x0030},
    {{0xF1FB}, 0x0FF0, kAtmega161Mask, "\tbrvs\tavr1030\t\t; 0FF0 F1FB\n", 0x1030},
    // Relative jump and call: 12-bit k.
    {{0xC7FF}, 0x0010, kBoth, "\trjmp\tavr0810\t\t; 0010 C7FF\n", 0x0810},
    {{0xCFFF}, 0x0040, kBoth, "\trjmp\tavr0040\t\t; 0040 CFFF\n", 0x0040},
    {{0xD123}, 0x0200, kBoth, "\trcall\tavr0324\t\t; 0200 D123\n", 0x0324},
    {{0xCFFE}, 0x0000, kAt90s8515Mask, "\trjmp\tavr0FFF\t\t; 0000 CFFE\n", 0x0FFF},
    {{0xCFFE}, 0x0000, kAtmega161Mask, "\trjmp\tavr1FFF\t\t; 0000 CFFE\n", 0x1FFF},
    {{0xC800}, 0x0000, kAt90s8515Mask, "\trjmp\tavr0801\t\t; 0000 C800\n", 0x0801},
    {{0xC800}, 0x0000, kAtmega161Mask, "\trjmp\tavr1801\t\t; 0000 C800\n", 0x1801},
    {{0xD000}, 0x0FFF, kAt90s8515Mask, "\trcall\tavr0000\t\t; 0FFF D000\n", 0x0000},
    {{0xD000}, 0x0FFF, kAtmega161Mask, "\trcall\tavr1000\t\t; 0FFF D000\n", 0x1000},
    // Absolute jump and call: only the low 13 bits of the second word count.
    {{0x940C, 0x0123}, 0x0040, kBoth, "\tjmp\tavr0123\t\t; 0040 940C 0123\n", 0x0123},
    {{0x95FD, 0xFFFF}, 0x0060, kBoth, "\tjmp\tavr1FFF\t\t; 0060 95FD FFFF\n", 0x1FFF},
    {{0x940F, 0x2345}, 0x0050, kBoth, "\tcall\tavr0345\t\t; 0050 940F 2345\n", 0x0345},
    {{0x940E, 0x1ABC}, 0x0050, kAt90s8515Mask, "\tcall\tavr1ABC\t\t; 0050 940E 1ABC\n", 0x1ABC},
    {{0x9409}, 0x0010, kBoth, "\tijmp\t\t\t\t; 0010 9409\n", -1},
    {{0x9509}, 0x0010, kBoth, "\ticall\t\t\t\t; 0010 9509\n", -1},
    {{0x9419}, 0x0010, kBoth, "\teijmp\t\t\t\t; 0010 9419\n", -1},
    {{0x9519}, 0x0010, kBoth, "\teicall\t\t\t\t; 0010 9519\n", -1},
    {{0x9508}, 0x0010, kBoth, "\tret\t\t\t\t; 0010 9508\n", -1},
    {{0x9518}, 0x0010, kBoth, "\treti\t\t\t\t; 0010 9518\n", -1},
    // Skips set no destination.
    {{0xFDA0}, 0x0010, kBoth, "\tsbrc\tXL, 0\t\t; 0010 FDA0\n", -1},
    {{0xFE57}, 0x0010, kBoth, "\tsbrs\tr5, 7\t\t; 0010 FE57\n", -1},
    {{0x9958}, 0x0010, kBoth, "\tsbic\t$0B, 0\t; 0010 9958\n", -1},
    {{0x9BB3}, 0x0010, kBoth, "\tsbis\tPINB, 3\t; 0010 9BB3\n", -1},

    // Status flags: set 0x9408 + 16 s, clear 0x9488 + 16 s.
    {{0x9408}, 0x0010, kBoth, "\tsec\t\t\t\t; 0010 9408\n", -1},
    {{0x9418}, 0x0010, kBoth, "\tsez\t\t\t\t; 0010 9418\n", -1},
    {{0x9428}, 0x0010, kBoth, "\tsen\t\t\t\t; 0010 9428\n", -1},
    {{0x9438}, 0x0010, kBoth, "\tsev\t\t\t\t; 0010 9438\n", -1},
    {{0x9448}, 0x0010, kBoth, "\tses\t\t\t\t; 0010 9448\n", -1},
    {{0x9458}, 0x0010, kBoth, "\tseh\t\t\t\t; 0010 9458\n", -1},
    {{0x9468}, 0x0010, kBoth, "\tset\t\t\t\t; 0010 9468\n", -1},
    {{0x9478}, 0x0010, kBoth, "\tsei\t\t\t\t; 0010 9478\n", -1},
    {{0x9488}, 0x0010, kBoth, "\tclc\t\t\t\t; 0010 9488\n", -1},
    {{0x9498}, 0x0010, kBoth, "\tclz\t\t\t\t; 0010 9498\n", -1},
    {{0x94A8}, 0x0010, kBoth, "\tcln\t\t\t\t; 0010 94A8\n", -1},
    {{0x94B8}, 0x0010, kBoth, "\tclv\t\t\t\t; 0010 94B8\n", -1},
    {{0x94C8}, 0x0010, kBoth, "\tcls\t\t\t\t; 0010 94C8\n", -1},
    {{0x94D8}, 0x0010, kBoth, "\tclh\t\t\t\t; 0010 94D8\n", -1},
    {{0x94E8}, 0x0010, kBoth, "\tclt\t\t\t\t; 0010 94E8\n", -1},
    {{0x94F8}, 0x0010, kBoth, "\tcli\t\t\t\t; 0010 94F8\n", -1},
    // Register bit, I/O bit, MCU control.
    {{0xF9A3}, 0x0010, kBoth, "\tbld\tXL, 3\t\t; 0010 F9A3\n", -1},
    {{0xFBA3}, 0x0010, kBoth, "\tbst\tXL, 3\t\t; 0010 FBA3\n", -1},
    {{0xFA96}, 0x0010, kBoth, "\tbst\tr9, 6\t\t; 0010 FA96\n", -1},
    {{0x9AC5}, 0x0010, kBoth, "\tsbi\tPORTB, 5\t; 0010 9AC5\n", -1},
    {{0x9A05}, 0x0010, kBoth, "\tsbi\t$00, 5\t; 0010 9A05\n", -1},
    {{0x98C5}, 0x0010, kBoth, "\tcbi\tPORTB, 5\t; 0010 98C5\n", -1},
    {{0x98FA}, 0x0010, kBoth, "\tcbi\tEEARH, 2\t; 0010 98FA\n", -1},
    {{0x0000}, 0x0010, kBoth, "\tnop\t\t\t\t; 0010 0000\n", -1},
    {{0x9588}, 0x0010, kBoth, "\tsleep\t\t\t\t; 0010 9588\n", -1},
    {{0x95A8}, 0x0010, kBoth, "\twdr\t\t\t\t; 0010 95A8\n", -1},
    {{0x9598}, 0x0010, kBoth, "\tbreak\t\t\t\t; 0010 9598\n", -1},

    // Indirect loads and stores; the register is always bits 8..4.
    {{0x901C}, 0x0100, kBoth, "\tld\tr1, X\t\t; 0100 901C\n", -1},
    {{0x91AD}, 0x0100, kBoth, "\tld\tXL, X+\t\t; 0100 91AD\n", -1},
    {{0x916E}, 0x0100, kBoth, "\tld\tr22, -X\t\t; 0100 916E\n", -1},
    {{0x8098}, 0x0100, kBoth, "\tld\tr9, Y\t\t; 0100 8098\n", -1},
    {{0x9039}, 0x0100, kBoth, "\tld\tr3, Y+\t\t; 0100 9039\n", -1},
    {{0x91EA}, 0x0100, kBoth, "\tld\tZL, -Y\t\t; 0100 91EA\n", -1},
    {{0x80C0}, 0x0100, kBoth, "\tld\tr12, Z\t\t; 0100 80C0\n", -1},
    {{0x9111}, 0x0100, kBoth, "\tld\tr17, Z+\t\t; 0100 9111\n", -1},
    {{0x91D2}, 0x0100, kBoth, "\tld\tYH, -Z\t\t; 0100 91D2\n", -1},
    {{0x93FC}, 0x0100, kBoth, "\tst\tX, ZH\t\t\t; 0100 93FC\n", -1},
    {{0x922D}, 0x0100, kBoth, "\tst\tX+, r2\t\t; 0100 922D\n", -1},
    {{0x933E}, 0x0100, kBoth, "\tst\t-X, r19\t\t; 0100 933E\n", -1},
    {{0x8268}, 0x0100, kBoth, "\tst\tY, r6\t\t\t; 0100 8268\n", -1},
    {{0x9399}, 0x0100, kBoth, "\tst\tY+, r25\t\t; 0100 9399\n", -1},
    {{0x928A}, 0x0100, kBoth, "\tst\t-Y, r8\t\t; 0100 928A\n", -1},
    {{0x83B0}, 0x0100, kBoth, "\tst\tZ, XH\t\t\t; 0100 83B0\n", -1},
    {{0x92B1}, 0x0100, kBoth, "\tst\tZ+, r11\t\t; 0100 92B1\n", -1},
    {{0x9302}, 0x0100, kBoth, "\tst\t-Z, r16\t\t; 0100 9302\n", -1},
    // Displacement q in bit 13, bits 11..10, bits 2..0; q = 0 prints ld or st.
    {{0x8008}, 0x0100, kBoth, "\tld\tr0, Y\t\t; 0100 8008\n", -1},
    {{0x8009}, 0x0100, kBoth, "\tldd\tr0, Y+1\t\t; 0100 8009\n", -1},
    {{0x8000}, 0x0100, kBoth, "\tld\tr0, Z\t\t; 0100 8000\n", -1},
    {{0x8001}, 0x0100, kBoth, "\tldd\tr0, Z+1\t\t; 0100 8001\n", -1},
    {{0x8208}, 0x0100, kBoth, "\tst\tY, r0\t\t\t; 0100 8208\n", -1},
    {{0x8200}, 0x0100, kBoth, "\tst\tZ, r0\t\t\t; 0100 8200\n", -1},
    {{0x8189}, 0x0100, kBoth, "\tldd\tr24, Y+1\t\t; 0100 8189\n", -1},
    {{0xA45A}, 0x0100, kBoth, "\tldd\tr5, Y+42\t\t; 0100 A45A\n", -1},
    {{0x89F5}, 0x0100, kBoth, "\tldd\tZH, Z+21\t\t; 0100 89F5\n", -1},
    {{0xAC07}, 0x0100, kBoth, "\tldd\tr0, Z+63\t\t; 0100 AC07\n", -1},
    {{0x831A}, 0x0100, kBoth, "\tstd\tY+2, r17\t\t; 0100 831A\n", -1},
    {{0xAA42}, 0x0100, kBoth, "\tstd\tZ+50, r4\t\t; 0100 AA42\n", -1},
    // Direct: the whole second word is the data address, and never a label.
    {{0x9180, 0x0060}, 0x0100, kBoth, "\tlds\tr24, 0x0060\t\t; 0100 9180 0060\n", -1},
    {{0x91B0, 0xFFFF}, 0x0200, kBoth, "\tlds\tXH, 0xFFFF\t\t; 0200 91B0 FFFF\n", -1},
    {{0x9380, 0x0060}, 0x0100, kBoth, "\tsts\t0x0060, r24\t\t; 0100 9380 0060\n", -1},
    {{0x9260, 0xABCD}, 0x0200, kBoth, "\tsts\t0xABCD, r6\t\t; 0200 9260 ABCD\n", -1},
    // Program memory.
    {{0x95C8}, 0x0100, kBoth, "\tlpm\t\t\t\t; 0100 95C8\n", -1},
    {{0x9074}, 0x0100, kBoth, "\tlpm\tr7, Z\t\t; 0100 9074\n", -1},
    {{0x91D5}, 0x0100, kBoth, "\tlpm\tYH, Z+\t\t; 0100 91D5\n", -1},
    {{0x95D8}, 0x0100, kBoth, "\telpm\t\t\t\t; 0100 95D8\n", -1},
    {{0x90D6}, 0x0100, kBoth, "\telpm\tr13, Z\t\t; 0100 90D6\n", -1},
    {{0x9147}, 0x0100, kBoth, "\telpm\tr20, Z+\t\t; 0100 9147\n", -1},
    {{0x95E8}, 0x0100, kBoth, "\tspm\t\t\t\t; 0100 95E8\n", -1},
    // I/O space: A in bits 10..9 and 3..0.
    {{0xB70F}, 0x0100, kBoth, "\tin\tr16, SREG\t\t; 0100 B70F\n", -1},
    {{0xB60B}, 0x0100, kBoth, "\tin\tr0, $3B\t\t; 0100 B60B\n", -1},
    {{0xBB88}, 0x0100, kBoth, "\tout\tPORTB, r24\t\t; 0100 BB88\n", -1},
    {{0xBFAD}, 0x0100, kBoth, "\tout\tSPL, XL\t\t; 0100 BFAD\n", -1},
    // Stack.
    {{0x920F}, 0x0100, kBoth, "\tpush\tr0\t\t\t; 0100 920F\n", -1},
    {{0x935F}, 0x0100, kBoth, "\tpush\tr21\t\t\t; 0100 935F\n", -1},
    {{0x91FF}, 0x0100, kBoth, "\tpop\tZH\t\t\t; 0100 91FF\n", -1},

    // Reserved and undefined words, among them neighbours of real forms.
    {{0xFFFF}, 0x0123, kBoth, "\tunknown\t\t\t; 0123 FFFF\n", -1},
    {{0x0001}, 0x0010, kBoth, "\tunknown\t\t\t; 0010 0001\n", -1},
    {{0x00FF}, 0x0010, kBoth, "\tunknown\t\t\t; 0010 00FF\n", -1},
    {{0x9404}, 0x0010, kBoth, "\tunknown\t\t\t; 0010 9404\n", -1},
    {{0x940B}, 0x0010, kBoth, "\tunknown\t\t\t; 0010 940B\n", -1},
    {{0x94F9}, 0x0010, kBoth, "\tunknown\t\t\t; 0010 94F9\n", -1},
    {{0x9589}, 0x0010, kBoth, "\tunknown\t\t\t; 0010 9589\n", -1},
    {{0x95C9}, 0x0010, kBoth, "\tunknown\t\t\t; 0010 95C9\n", -1},
    {{0xFC08}, 0x0010, kBoth, "\tunknown\t\t\t; 0010 FC08\n", -1},
    {{0x9003}, 0x0010, kBoth, "\tunknown\t\t\t; 0010 9003\n", -1},
    {{0x9008}, 0x0010, kBoth, "\tunknown\t\t\t; 0010 9008\n", -1},
    {{0x900B}, 0x0010, kBoth, "\tunknown\t\t\t; 0010 900B\n", -1},
    {{0x9203}, 0x0010, kBoth, "\tunknown\t\t\t; 0010 9203\n", -1},
    {{0x920B}, 0x0010, kBoth, "\tunknown\t\t\t; 0010 920B\n", -1},
};

// The mask is passed separately from the row because a kBoth row stores 0, and a failure message
// has to tell which of its two runs went wrong.
std::string Describe(const Row& row, std::uint16_t mask) {
    char text[80];
    // Only the first word is printed, which together with the address is enough to find the row.
    // The address is signed, hence the cast to the unsigned type that %X expects.
    std::snprintf(text, sizeof text, "word %04X at %04X, mask %04X", row.words[0],
                  static_cast<unsigned>(row.address), mask);
    return text;
}

// Runs the whole table against a complete registry, not against single decoder classes, so a row
// also fails when an earlier decoder in the registry takes a word meant for a later one.
TEST(Forms, EachRowDecodesToItsLineAndTarget) {
    // Collects the registry index of the decoder that accepted each row, over both masks. Repeats
    // collapse in the set, so its final size is the number of different decoders reached. A
    // decoder added to the registry without a row of its own here makes the last check of this
    // test fail.
    std::set<std::size_t> positionsSeen;
    for (const std::uint16_t mask : {kAt90s8515Mask, kAtmega161Mask}) {
        // The mask is fixed when the decoders are created, so each device needs its own list. The
        // rows then share that list, which means every decoder meets many words in turn and must
        // not let an earlier one leak into a later result.
        const DecoderList decoders = CreateDecoders(mask);
        for (const Row& row : kRows) {
            // kBoth has to be tested first: its value equals neither mask, so the second
            // comparison alone would skip those rows for both devices.
            if (row.mask != kBoth && row.mask != mask) continue;
            SCOPED_TRACE(Describe(row, mask));
            // DecodeWords appends two words of 0xFFFF to the row's own. A one-word form that
            // wrongly takes a second word therefore reads defined data, and the mistake shows up
            // in addressMoved and pointerMoved below.
            const decoder_test::Decoded d = DecodeWords(decoders, row.words, row.address);
            EXPECT_EQ(d.line, row.line);
            EXPECT_EQ(d.target, row.target);
            // A two-word form leaves address and pointer on its second word.
            const auto extra = static_cast<std::int32_t>(row.words.size()) - 1;
            // Address and pointer are checked separately because Decode moves them separately. If
            // only one moved, the pass would go on to print later instructions at addresses that
            // do not match their words.
            EXPECT_EQ(d.addressMoved, extra);
            EXPECT_EQ(d.pointerMoved, extra);
            // The index is recorded even if an expectation above failed, since those do not end
            // the loop body. The coverage count thus tells which decoders were reached, not which
            // gave the right line.
            positionsSeen.insert(d.position);
        }
    }
    // The table reaches every decoder of the registry, the catch-all included.
    EXPECT_EQ(positionsSeen.size(), CreateDecoders(kAt90s8515Mask).size());
}

// The second word of jmp, call, lds and sts is consumed with its first word and
// never decoded as an instruction of its own, even when it looks like one.
TEST(Forms, PassSkipsTheSecondWordOfTwoWordForms) {
    // The smaller mask is chosen on purpose: the jmp below goes to 0x9508 & 0x1FFF = 0x1508,
    // beyond 0x0FFF, so the expected line also shows that far targets do not wrap at the end of
    // this flash.
    const DecoderList decoders = CreateDecoders(kAt90s8515Mask);
    // As first words, 0x9508 would be ret, 0x9518 reti and 0x0000 nop. The two zeros at the end
    // separate the cases: the one at word 5 belongs to call, while the one at word 6 starts an
    // instruction and must print as nop.
    const std::vector<std::uint16_t> words = {0x940C, 0x9508, 0x9180, 0x9518,
                                              0x940E, 0x0000, 0x0000};
    // Seven words give four lines. The addresses step by two after each two-word form, and a pass
    // that failed to skip would show an extra line at 0x0001.
    const std::vector<decoder_test::PassLine> expected = {
        {0x0000, "\tjmp\tavr1508\t\t; 0000 940C 9508\n", 0x1508},
        {0x0002, "\tlds\tr24, 0x9518\t\t; 0002 9180 9518\n", -1},
        {0x0004, "\tcall\tavr0000\t\t; 0004 940E 0000\n", 0x0000},
        {0x0006, "\tnop\t\t\t\t; 0006 0000\n", -1},
    };
    // DecodePass pads its copy with a zero word, but its loop is bounded by the seven original
    // words, so the padding gives no fifth line.
    const std::vector<decoder_test::PassLine> lines = DecodePass(decoders, words);
    // This must be a fatal check: the loop below indexes both vectors with one counter and would
    // run past the end of the expected lines if the pass returned more of them.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].address, expected[i].address);
        EXPECT_EQ(lines[i].line, expected[i].line);
        EXPECT_EQ(lines[i].target, expected[i].target);
    }
}

// A decoder that has never accepted a word holds an empty line and no target;
// one that rejects a word keeps the line and target of its last acceptance and
// leaves the address and the pointer alone.
template <class Form, class... Args>
void CheckRejectionKeepsState(std::uint16_t accepted, std::uint16_t rejected, const char* line,
                              std::int32_t target, Args... args) {
    // The expected line doubles as the label of the case, because this helper runs once per form
    // and its failures would otherwise all point to the same source lines.
    SCOPED_TRACE(line);
    // One object serves the whole sequence of fresh state, acceptance and rejection, since the
    // state it carries between calls is what is tested. The relative forms take the device mask as
    // constructor argument; the others are built without one.
    Form form(args...);
    // Starts at 0 instead of -1 so that the check below proves Result writes the target itself;
    // with -1 here, a Result that left the argument alone would pass.
    std::int32_t t = 0;
    EXPECT_STREQ(form.Result(t), "");
    EXPECT_EQ(t, -1);

    // Four words make eight bytes, low byte first: the accepted instruction starts at byte 0 and
    // the rejected one at byte 4. Each is followed by 0x0123, which jmp uses as its target and lds
    // as its data address, while one-word forms leave it unread.
    const std::vector<std::uint8_t> image =
        decoder_test::Bytes({accepted, 0x0123, rejected, 0x0123});
    // The expected lines and targets of all callers are built on this address. For example, rcall
    // 0xD123 gives 0x0010 + 0x123 + 1 = 0x0134.
    std::int32_t address = 0x0010;
    WordPointer word = image.data();
    // Without an acceptance there is no state to keep, so the rest would be meaningless. The fatal
    // check leaves only this helper; the test goes on with its next form.
    ASSERT_TRUE(form.Decode(address, word));

    // Both variables are set anew because a two-word form has moved them. The address differs from
    // the first one on purpose: if the rejection rebuilt the line or target, the text would show
    // 0020 instead of 0010.
    address = 0x0020;
    word = image.data() + 4;
    EXPECT_FALSE(form.Decode(address, word));
    EXPECT_EQ(address, 0x0020);
    EXPECT_EQ(word, image.data() + 4);
    // Result is asked again only after the rejection, so both the text and the target must come
    // from the first Decode. For forms without a destination the target has to be -1 once more.
    EXPECT_STREQ(form.Result(t), line);
    EXPECT_EQ(t, target);
}

// Each rejected word is a close relative of the accepted one, so the decoder has to tell them
// apart by the bits that matter rather than by a rough look at the word.
TEST(Forms, RejectionLeavesTheLastAcceptance) {
    // Bit 10 separates breq from brne. The accepted word holds k = 2, hence 0x0010 + 2 + 1 =
    // 0x0013.
    CheckRejectionKeepsState<BreqInstruction>(0xF011, 0xF401, "\tbreq\tavr0013\t\t; 0010 F011\n",
                                              0x0013, kAt90s8515Mask);
    // The two words differ only in bit 12, which turns rcall into rjmp with the same offset.
    CheckRejectionKeepsState<RcallInstruction>(0xD123, 0xC123, "\trcall\tavr0134\t\t; 0010 D123\n",
                                               0x0134, kAtmega161Mask);
    // jmp and call differ here only in bit 1. This is also a case where the accepting Decode moves
    // address and pointer, so the helper's reset matters.
    CheckRejectionKeepsState<JmpInstruction>(0x940C, 0x940E, "\tjmp\tavr0123\t\t; 0010 940C 0123\n",
                                             0x0123);
    // Bit 9 alone makes the difference between load and store. The second word 0x0123 appears in
    // the line but is a data address, so the target stays -1.
    CheckRejectionKeepsState<LdsInstruction>(0x9180, 0x9380,
                                             "\tlds\tr24, 0x0123\t\t; 0010 9180 0123\n", -1);
    // 0x0D00 is add r16, r0: the low four bits of both register numbers are 0, and only the fifth
    // bit differs. A comparison of the low nibbles alone would wrongly take it for lsl.
    CheckRejectionKeepsState<LslInstruction>(0x0F33, 0x0D00, "\tlsl\tr19\t\t\t; 0010 0F33\n", -1);
    CheckRejectionKeepsState<RetInstruction>(0x9508, 0x9518, "\tret\t\t\t\t; 0010 9508\n", -1);
}

// ---- Extractors and names --------------------------------------------------

// Packs the listed bits of w, most significant first.
std::uint16_t Gather(std::uint16_t w, const std::vector<int>& bits) {
    // Each step shifts the value left and brings in one bit, so the first bit listed ends up
    // highest. For 0x0E34 and the bits 9, 3, 2, 1, 0 this gives 1 0100, that is 20, the r20 of the
    // add row in the table.
    std::uint16_t value = 0;
    for (const int bit : bits) value = static_cast<std::uint16_t>(value << 1 | ((w >> bit) & 1));
    return value;
}

// Pairs an extractor with the bit positions it should collect. The plain function pointer works
// because the extractors can be called without an Instruction object; one that needed an object
// would not fit.
struct Extractor {
    const char* name;
    std::uint16_t (*field)(std::uint16_t);
    // Most significant bit of the result first. The order matters as much as the choice of bits: a
    // field whose parts are joined the wrong way round must fail.
    std::vector<int> bits;
};

// Going through all 65536 words shows both that the listed bits arrive in the right place and that
// no other bit of the word disturbs the result.
TEST(Extractors, EachPacksItsBitsForEveryWord) {
    const std::vector<Extractor> extractors = {
        {"FieldD5", Instruction::FieldD5, {8, 7, 6, 5, 4}},
        {"FieldR5", Instruction::FieldR5, {9, 3, 2, 1, 0}},
        {"FieldD4", Instruction::FieldD4, {7, 6, 5, 4}},
        {"FieldR4", Instruction::FieldR4, {3, 2, 1, 0}},
        {"FieldD3", Instruction::FieldD3, {6, 5, 4}},
        {"FieldR3", Instruction::FieldR3, {2, 1, 0}},
        {"FieldK8", Instruction::FieldK8, {11, 10, 9, 8, 3, 2, 1, 0}},
        {"FieldK6", Instruction::FieldK6, {7, 6, 3, 2, 1, 0}},
        {"FieldQ6", Instruction::FieldQ6, {13, 11, 10, 2, 1, 0}},
        {"FieldA5", Instruction::FieldA5, {7, 6, 5, 4, 3}},
        {"FieldA6", Instruction::FieldA6, {10, 9, 3, 2, 1, 0}},
    };
    for (const Extractor& e : extractors) {
        SCOPED_TRACE(e.name);
        // Counts mismatches per extractor and ends its loop at five. A wrong mask could otherwise
        // report tens of thousands of words, and the next extractor still gets its turn.
        int wrong = 0;
        // The counter is wider than a word because a 16-bit one would wrap from 0xFFFF to 0 and
        // the loop would not end.
        for (std::uint32_t w = 0; w <= 0xFFFF && wrong < 5; ++w) {
            const auto word = static_cast<std::uint16_t>(w);
            if (e.field(word) == Gather(word, e.bits)) continue;
            ++wrong;
            ADD_FAILURE() << "word " << w << ": " << e.field(word)
                          << " != " << Gather(word, e.bits);
        }
    }
}

// Two's complement of the field, plus one, whatever the other bits hold.
TEST(Extractors, OffsetsAreTheSignedFieldPlusOne) {
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
        const auto word = static_cast<std::uint16_t>(w);
        // Bit 11 is the sign. For 0xCFFE the field is 0xFFE, so k is 0xFFE - 0x1000 = -2 and the
        // offset is -1.
        const int k12 = (word & 0x800) ? static_cast<int>(word & 0xFFF) - 0x1000 : (word & 0xFFF);
        const int bits7 = (word >> 3) & 0x7F;
        // Bit 6 of the shifted field is the sign. For 0xF201 the field is 0x40, so k is 64 - 128 =
        // -64 and the offset is -63.
        const int k7 = (bits7 & 0x40) ? bits7 - 0x80 : bits7;
        // Fatal on purpose, so that a wrong formula stops at the first word instead of failing for
        // thousands.
        ASSERT_EQ(Instruction::Offset12(word), k12 + 1) << "word " << w;
        ASSERT_EQ(Instruction::Offset7(word), k7 + 1) << "word " << w;
    }
    // Fixed results beside the computed ones, so the test does not rest only on the arithmetic
    // above. An offset of -1 from address 0 is what makes the rjmp rows wrap to the last word of
    // the flash.
    EXPECT_EQ(Instruction::Offset12(0xCFFE), -1);
    EXPECT_EQ(Instruction::Offset12(0xC800), -2047);
    EXPECT_EQ(Instruction::Offset7(0xF201), -63);
    // k = -1 cancels the plus one, so the offset is 0 and the branch goes to its own address.
    EXPECT_EQ(Instruction::Offset7(0xF7F9), 0);
}

TEST(Extractors, FarTargetIgnoresTheFirstWord) {
    // The first two are the plain jmp and call words; the last two have bits 8..4 and bit 0 set as
    // well, and these must not reach the target.
    for (const std::uint16_t first : {0x940C, 0x940E, 0x95FD, 0x95FF}) {
        EXPECT_EQ(Instruction::FarTarget(first, 0xFFFF), 0x1FFF);
        // Only bits 15..13 are set, exactly those that are dropped, so nothing remains. 0x2345
        // below loses just bit 13, while 0x1ABC has none of them and passes unchanged.
        EXPECT_EQ(Instruction::FarTarget(first, 0xE000), 0x0000);
        EXPECT_EQ(Instruction::FarTarget(first, 0x2345), 0x0345);
        EXPECT_EQ(Instruction::FarTarget(first, 0x1ABC), 0x1ABC);
    }
}

// The checks sit on both sides of each limit, 31 and 32 as well as 15 and 16, where a comparison
// that is off by one would show. The functions return the integers 1 and 0, not bool.
TEST(Extractors, RegisterRangeTests) {
    EXPECT_EQ(Instruction::IsRegister(0), 1);
    EXPECT_EQ(Instruction::IsRegister(31), 1);
    EXPECT_EQ(Instruction::IsRegister(32), 0);
    EXPECT_EQ(Instruction::IsRegister(0xFFFF), 0);
    EXPECT_EQ(Instruction::IsUpperRegister(15), 0);
    EXPECT_EQ(Instruction::IsUpperRegister(16), 1);
    EXPECT_EQ(Instruction::IsUpperRegister(31), 1);
    EXPECT_EQ(Instruction::IsUpperRegister(32), 0);
}

TEST(Names, RegisterNames) {
    const char* const pointerHalves[] = {"XL", "XH", "YL", "YH", "ZL", "ZH"};
    for (std::uint16_t n = 0; n < 32; ++n) {
        // Numbers 26 to 31 print as halves of X, Y and Z: 30 takes index 4, ZL. One branch is a
        // std::string, so the other is converted to one too, and the text lives until the end of
        // the loop body.
        const std::string expected = n < 26 ? "r" + std::to_string(n) : pointerHalves[n - 26];
        EXPECT_STREQ(Instruction::RegisterName(n), expected.c_str()) << "register " << n;
    }
}

TEST(Names, IoRegisterNames) {
    // Sixteen names for 0x10 to 0x1F, indexed by the address minus 0x10. The order is that of the
    // addresses, so 0x18 finds PORTB at index 8.
    const char* const ports[] = {"PIND", "DDRD", "PORTD", "PINC", "DDRC", "PORTC",
                                 "PINB", "DDRB", "PORTB", "PINA", "DDRA", "PORTA",
                                 "EECR", "EEDR", "EEARL", "EEARH"};
    const char* const stack[] = {"SPL", "SPH", "SREG"};
    // The I/O field has six bits, so 0x00 to 0x3F covers every address an in or out instruction
    // can hold.
    for (std::uint16_t a = 0; a < 0x40; ++a) {
        char unnamed[8];
        std::snprintf(unnamed, sizeof unnamed, "$%02X", a);
        // The pointer may refer to the local buffer, which is filled anew for each address and
        // stays valid until the comparison below. Two hex digits are needed even for small
        // addresses: 0x0B must read $0B.
        const char* expected = a >= 0x10 && a <= 0x1F   ? ports[a - 0x10]
                               : a >= 0x3D && a <= 0x3F ? stack[a - 0x3D]
                                                        : unnamed;
        EXPECT_STREQ(Instruction::IoRegisterName(a), expected) << "I/O address " << a;
    }
}

// An unnamed address is formatted into the one shared buffer, which the next
// unnamed address overwrites; named addresses leave it alone.
TEST(Names, UnnamedIoAddressesShareOneBuffer) {
    const char* first = Instruction::IoRegisterName(0x0F);
    // Compares the pointers, not the text, to show that the name really lies in the shared buffer.
    // The neighbouring STREQ checks compare the characters.
    EXPECT_EQ(first, ioNameBuffer);
    EXPECT_STREQ(first, "$0F");
    EXPECT_STREQ(Instruction::IoRegisterName(0x3F), "SREG");
    EXPECT_STREQ(first, "$0F");
    // The same pointer comes back with new contents, so the text seen through the first result
    // changes from $0F to $3C. Code that needs two unnamed addresses at once has to copy the first
    // name before asking for the second.
    EXPECT_EQ(Instruction::IoRegisterName(0x3C), first);
    EXPECT_STREQ(first, "$3C");
    // The first address after the named block that ends at 0x1F; 0x0F and 0x3C above lie just
    // before the two named blocks.
    EXPECT_STREQ(Instruction::IoRegisterName(0x20), "$20");
}

}  // namespace
