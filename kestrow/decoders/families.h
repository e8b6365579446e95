// The instruction families. Each family is written once, as an operand layout
// (which fields a word prints, and in what order) plugged into one of four
// decoder templates; each instruction form is then one named class that
// derives from a family with its own `ones`, `zeros` and format string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>

#include "form_facts.h"
#include "format_text.h"
#include "instruction.h"

namespace detail {

// Formats the operands, then the comment values (address, words), into text.
template <FormatText F, std::size_t N, class Operands, class... Comment>
std::uint32_t Format(char (&text)[N], const Operands& operands, Comment... comment) {
    return std::apply(
        [&](auto... operand) {
            return static_cast<std::uint32_t>(
                FormatInto<F>(text, operand..., static_cast<unsigned>(comment)...));
        },
        operands);
}

// Operand values as the conversions take them: %i an int, %X an unsigned.
inline int Number(std::uint16_t n) {
    return n;
}
inline unsigned Hex(std::uint16_t n) {
    return n;
}

}  // namespace detail

// ---- Operand layouts of the one-word pattern forms ------------------------

// xxxx xxrd dddd rrrr: Rd, Rr (5-bit fields)
struct RdRr {
    static constexpr std::uint8_t registerFields = kFieldD5 | kFieldR5;
    static auto Operands(std::uint16_t w, const DecodeContext&) {
        return std::tuple{Instruction::RegisterName(Instruction::FieldD5(w)),
                          Instruction::RegisterName(Instruction::FieldR5(w))};
    }
};
// xxxx xxrd dddd rrrr with Rd = Rr: the one-register aliases (lsl, rol, tst, clr)
struct RdEqualsRr {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static bool Accepts(std::uint16_t w) {
        return Instruction::FieldD5(w) == Instruction::FieldR5(w);
    }
    static auto Operands(std::uint16_t w, const DecodeContext&) {
        return std::tuple{Instruction::RegisterName(Instruction::FieldD5(w))};
    }
};
// xxxx xxxd dddd xxxx: one register in bits 8..4, destination or source
struct Rd {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static auto Operands(std::uint16_t w, const DecodeContext&) {
        return std::tuple{Instruction::RegisterName(Instruction::FieldD5(w))};
    }
};
// xxxx xxxx dddd xxxx: one of r16..r31
struct Rh {
    static auto Operands(std::uint16_t w, const DecodeContext&) {
        return std::tuple{Instruction::RegisterName(16 + Instruction::FieldD4(w))};
    }
};
// xxxx KKKK dddd KKKK: r16..r31 and an 8-bit immediate
struct RhK8 {
    static auto Operands(std::uint16_t w, const DecodeContext&) {
        return std::tuple{Instruction::RegisterName(16 + Instruction::FieldD4(w)),
                          detail::Hex(Instruction::FieldK8(w))};
    }
};
// xxxx xxxx KKdd KKKK: the low register of r25:r24, X, Y or Z and a 6-bit immediate
struct PairK6 {
    static auto Operands(std::uint16_t w, const DecodeContext&) {
        return std::tuple{Instruction::RegisterName(24 + 2 * ((w >> 4) & 3)),
                          detail::Hex(Instruction::FieldK6(w))};
    }
};
// xxxx xxxx dddd rrrr: two even register pairs, each as the syntax names a pair
struct PairPair {
    static auto Operands(std::uint16_t w, const DecodeContext& c) {
        return std::tuple{c.PairName(Instruction::FieldD4(w)), c.PairName(Instruction::FieldR4(w))};
    }
};
// xxxx xxxx dddd rrrr: r16..r31 twice
struct RhRh4 {
    static auto Operands(std::uint16_t w, const DecodeContext&) {
        return std::tuple{Instruction::RegisterName(16 + Instruction::FieldD4(w)),
                          Instruction::RegisterName(16 + Instruction::FieldR4(w))};
    }
};
// xxxx xxxx xddd xrrr: r16..r23 twice
struct RhRh3 {
    static auto Operands(std::uint16_t w, const DecodeContext&) {
        return std::tuple{Instruction::RegisterName(16 + Instruction::FieldD3(w)),
                          Instruction::RegisterName(16 + Instruction::FieldR3(w))};
    }
};
// xxxx xxxd dddd xbbb: a register and a bit number
struct RdBit {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static auto Operands(std::uint16_t w, const DecodeContext&) {
        return std::tuple{Instruction::RegisterName(Instruction::FieldD5(w)),
                          detail::Number(Instruction::FieldR3(w))};
    }
};
// xxxx xxxx AAAA Abbb: an I/O register 0..31 and a bit number
struct IoBit {
    static auto Operands(std::uint16_t w, const DecodeContext& c) {
        return std::tuple{c.IoName(Instruction::FieldA5(w)),
                          detail::Number(Instruction::FieldR3(w))};
    }
};
// xxqx qqxd dddd xqqq: a register loaded with displacement q
struct RdDisplacement {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static auto Operands(std::uint16_t w, const DecodeContext&) {
        return std::tuple{Instruction::RegisterName(Instruction::FieldD5(w)),
                          detail::Number(Instruction::FieldQ6(w))};
    }
};
// xxqx qqxr rrrr xqqq: displacement q, then the register stored
struct DisplacementRr {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static auto Operands(std::uint16_t w, const DecodeContext&) {
        return std::tuple{detail::Number(Instruction::FieldQ6(w)),
                          Instruction::RegisterName(Instruction::FieldD5(w))};
    }
};
// xxxx xAAd dddd AAAA: in Rd, A
struct RdIo {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static auto Operands(std::uint16_t w, const DecodeContext& c) {
        return std::tuple{Instruction::RegisterName(Instruction::FieldD5(w)),
                          c.IoName(Instruction::FieldA6(w))};
    }
};
// xxxx xAAr rrrr AAAA: out A, Rr
struct IoRr {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static auto Operands(std::uint16_t w, const DecodeContext& c) {
        return std::tuple{c.IoName(Instruction::FieldA6(w)),
                          Instruction::RegisterName(Instruction::FieldD5(w))};
    }
};

// ---- Operand layouts of the two-word forms ---------------------------------

// 1001 010k kkkk 11xk kkkk kkkk kkkk kkkk: jmp, call (the low bits of the 22 that
// the part's flash needs; 13 in the historic listing)
struct FarDestination {
    static constexpr auto kind = FormKind::kFar;
    static std::int32_t Target(std::uint16_t w, std::uint16_t w2, const DecodeContext& c) {
        return static_cast<std::int32_t>(Instruction::FarAddress(w, w2) & c.farTargetMask);
    }
    static auto Operands(std::uint16_t w, std::uint16_t w2, const DecodeContext& c) {
        return std::tuple{static_cast<unsigned>(Target(w, w2, c))};
    }
};
// 1001 00xd dddd 0000 kkkk kkkk kkkk kkkk: lds Rd, k
struct RdDirect {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static constexpr auto kind = FormKind::kDirect;
    static std::int32_t Target(std::uint16_t, std::uint16_t, const DecodeContext&) { return -1; }
    static auto Operands(std::uint16_t w, std::uint16_t w2, const DecodeContext&) {
        return std::tuple{Instruction::RegisterName(Instruction::FieldD5(w)),
                          static_cast<unsigned>(w2)};
    }
};
// 1001 00xr rrrr 0000 kkkk kkkk kkkk kkkk: sts k, Rr
struct DirectRr {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static constexpr auto kind = FormKind::kDirect;
    static std::int32_t Target(std::uint16_t, std::uint16_t, const DecodeContext&) { return -1; }
    static auto Operands(std::uint16_t w, std::uint16_t w2, const DecodeContext&) {
        return std::tuple{static_cast<unsigned>(w2),
                          Instruction::RegisterName(Instruction::FieldD5(w))};
    }
};

// ---- The decoder templates -------------------------------------------------

template <class Layout>
constexpr std::uint8_t RegisterFieldsOfLayout() {
    if constexpr (requires { Layout::registerFields; }) {
        return Layout::registerFields;
    } else {
        return kNoRegisterField;
    }
}

template <class Layout>
concept HasAcceptance = requires(std::uint16_t w) {
    Layout::Accepts(w);
};

// Each decoder holds its pattern as class constants, so that the registry can
// also ask, without a call through the object, whether a form takes a word.

// A form without operands: exactly one word.
template <std::uint16_t Ones, FormatText F>
class ExactForm : public Instruction {
public:
    static constexpr std::string_view key = FormKey<F>::value;
    static constexpr FormKind kind = FormKind::kPlain;
    static constexpr bool patternOnly = true;
    static constexpr std::uint16_t ones = Ones;

    static constexpr bool Accepts(std::uint16_t w) { return w == ones; }
    bool Decode(std::int32_t& address, WordPointer& word) override {
        const std::uint16_t w = ReadWord(word);
        if (!Accepts(w)) return false;
        length = detail::Format<F>(text, std::tuple{}, address, w);
        return true;
    }
};

// A one-word form with operand bits: pattern test, operand layout, one line.
template <std::uint16_t Ones, std::uint16_t Zeros, class Layout, FormatText F>
class PatternForm : public Instruction {
public:
    static constexpr std::string_view key = FormKey<F>::value;
    static constexpr FormKind kind = FormKind::kPlain;
    static constexpr std::uint16_t ones = Ones, zeros = Zeros;
    static constexpr std::uint8_t registerFields = RegisterFieldsOfLayout<Layout>();
    // Whether the pattern alone decides; the aliases also compare fields.
    static constexpr bool patternOnly = !HasAcceptance<Layout>;

    static bool Accepts(std::uint16_t w) {
        if constexpr (HasAcceptance<Layout>) {
            if (!Layout::Accepts(w)) return false;
        }
        return Matches(w, ones, zeros);
    }
    bool Decode(std::int32_t& address, WordPointer& word) override {
        const std::uint16_t w = ReadWord(word);
        if (!Accepts(w)) return false;
        length = detail::Format<F>(text, Layout::Operands(w, *context), address, w);
        return true;
    }
};

// A relative branch, jump or call: the destination wraps to the device's flash.
template <std::uint16_t Ones, std::uint16_t Zeros, std::int16_t (*Offset)(std::uint16_t),
          FormatText F, FormKind Kind>
class RelativeForm : public Instruction {
    const std::uint32_t mask;

public:
    static constexpr std::string_view key = FormKey<F>::value;
    static constexpr FormKind kind = Kind;
    static constexpr std::uint16_t ones = Ones, zeros = Zeros;
    static constexpr bool patternOnly = true;

    explicit RelativeForm(std::uint32_t branchMask) : mask(branchMask) {}
    static constexpr bool Accepts(std::uint16_t w) { return Matches(w, ones, zeros); }
    bool Decode(std::int32_t& address, WordPointer& word) override {
        const std::uint16_t w = ReadWord(word);
        if (!Accepts(w)) return false;
        target = (address + Offset(w)) & mask;
        length = detail::Format<F>(text, std::tuple{static_cast<unsigned>(target)}, address, w);
        return true;
    }
};

// A two-word form: the line shows the first word's address and both words;
// address and pointer are left on the second word.
template <std::uint16_t Ones, std::uint16_t Zeros, class Layout, FormatText F>
class TwoWordForm : public Instruction {
public:
    static constexpr std::string_view key = FormKey<F>::value;
    static constexpr FormKind kind = Layout::kind;
    static constexpr std::uint8_t registerFields = RegisterFieldsOfLayout<Layout>();
    static constexpr std::uint16_t ones = Ones, zeros = Zeros;
    static constexpr bool patternOnly = true;

    static constexpr bool Accepts(std::uint16_t w) { return Matches(w, ones, zeros); }
    bool Decode(std::int32_t& address, WordPointer& word) override {
        const std::uint16_t w = ReadWord(word);
        if (!Accepts(w)) return false;
        NextWord(word);
        const std::uint16_t w2 = ReadWord(word);
        if (const std::int32_t t = Layout::Target(w, w2, *context); t != -1) target = t;
        length = detail::Format<F>(text, Layout::Operands(w, w2, *context), address, w, w2);
        ++address;
        return true;
    }
};

// Named families, as the forms below use them.
template <std::uint16_t O, std::uint16_t Z, FormatText F>
using TwoRegisterForm = PatternForm<O, Z, RdRr, F>;
template <std::uint16_t O, std::uint16_t Z, FormatText F>
using EqualRegisterAlias = PatternForm<O, Z, RdEqualsRr, F>;
template <std::uint16_t O, std::uint16_t Z, FormatText F>
using OneRegisterForm = PatternForm<O, Z, Rd, F>;
template <std::uint16_t O, std::uint16_t Z, FormatText F>
using ImmediateForm = PatternForm<O, Z, RhK8, F>;
template <std::uint16_t O, std::uint16_t Z, FormatText F>
using WordImmediateForm = PatternForm<O, Z, PairK6, F>;
template <std::uint16_t O, std::uint16_t Z, FormatText F>
using RegisterBitForm = PatternForm<O, Z, RdBit, F>;
template <std::uint16_t O, std::uint16_t Z, FormatText F>
using IoBitForm = PatternForm<O, Z, IoBit, F>;
template <std::uint16_t O, std::uint16_t Z, FormatText F>
using BranchForm = RelativeForm<O, Z, Instruction::Offset7, F, FormKind::kBranch>;
template <std::uint16_t O, std::uint16_t Z, FormatText F>
using RelativeJumpForm = RelativeForm<O, Z, Instruction::Offset12, F, FormKind::kRelativeJump>;
template <std::uint16_t O, std::uint16_t Z, FormatText F>
using FarJumpForm = TwoWordForm<O, Z, FarDestination, F>;

// The catch-all, last in the registry: every word no form accepts.
class UnknownInstruction : public Instruction {
public:
    static constexpr FormatText format = "\tunknown\t\t\t; %04X %04X\n";
    static constexpr std::string_view key = FormKey<format>::value;
    static constexpr FormKind kind = FormKind::kUnknown;
    static constexpr bool patternOnly = true;
    static constexpr bool Accepts(std::uint16_t) { return true; }
    bool Decode(std::int32_t& address, WordPointer& word) override;
};
