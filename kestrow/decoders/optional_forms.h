// Forms that only some cores have: the XMEGA's DES round, its read-modify-write
// instructions and spm Z+, and the reduced core's one-word lds and sts. A part
// decodes them only where the table says it has them; elsewhere their words
// list as they always did.
#pragma once

#include "families.h"

// xxxx xxxx KKKK xxxx: a 4-bit immediate
struct K4 {
    static constexpr Operands Fields(std::uint16_t w) {
        return {.k = static_cast<std::uint8_t>(Instruction::FieldD4(w))};
    }
    static auto Print(const Operands& o, const DecodeContext&) {
        return std::tuple{detail::Hex(o.k)};
    }
};
// xxxx xkkk dddd kkkk: r16..r31 and a data address 0x40..0xBF of the reduced core
struct RhReducedData {
    static constexpr Operands Fields(std::uint16_t w) {
        return {.d = static_cast<std::uint8_t>(16 + Instruction::FieldD4(w)),
                .data = Instruction::ReducedDataAddress(w)};
    }
    static auto Print(const Operands& o, const DecodeContext&) {
        return std::tuple{detail::Register(o.d), detail::Hex(static_cast<std::uint8_t>(o.data))};
    }
};
struct ReducedDataRh {
    static constexpr Operands Fields(std::uint16_t w) { return RhReducedData::Fields(w); }
    static auto Print(const Operands& o, const DecodeContext&) {
        return std::tuple{detail::Hex(static_cast<std::uint8_t>(o.data)), detail::Register(o.d)};
    }
};

// clang-format off
// One-word direct load and store of the reduced core: 1010 fkkk dddd kkkk.
class LdsReducedInstruction : public PatternForm<0xA000, 0x5800, RhReducedData, "\tlds\t%s, 0x%02X\t\t; %04X %04X\n", writesRd> {};
class StsReducedInstruction : public PatternForm<0xA800, 0x5000, ReducedDataRh, "\tsts\t0x%02X, %s\t\t; %04X %04X\n", readsOnly> {};

// DES round: 1001 0100 KKKK 1011.
class DesInstruction : public PatternForm<0x940B, 0x6B04, K4, "\tdes\t0x%02X\t\t\t; %04X %04X\n", readsOnly> {};

// Exchange, load and set, clear, toggle at Z: 1001 001r rrrr 01ff.
class XchInstruction : public OneRegisterForm<0x9204, 0x6C0B, "\txch\tZ, %s\t\t; %04X %04X\n", writesRd> {};
class LasInstruction : public OneRegisterForm<0x9205, 0x6C0A, "\tlas\tZ, %s\t\t; %04X %04X\n", writesRd> {};
class LacInstruction : public OneRegisterForm<0x9206, 0x6C09, "\tlac\tZ, %s\t\t; %04X %04X\n", writesRd> {};
class LatInstruction : public OneRegisterForm<0x9207, 0x6C08, "\tlat\tZ, %s\t\t; %04X %04X\n", writesRd> {};

// Store program memory, Z post-incremented.
class SpmZPlusInstruction : public ExactForm<0x95F8, "\tspm\tZ+\t\t\t; %04X %04X\n", readsOnly> {};
// clang-format on
