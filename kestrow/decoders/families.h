// The instruction families. Each family is written once, as an operand layout
// (which fields a word holds, and how they print) plugged into one of four
// decoder templates; each instruction form is then one named class that
// derives from a family with its own `ones`, `zeros`, format string and
// behaviour (how control leaves it, what it does to the registers).
//
// Every form answers three questions without an object: Accepts(word),
// Describe (the line's operands and destination as numbers) and Render (its
// text, written once, when the listing is printed). Decode, the decoder
// object's own operation, is Describe and Render of one word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <utility>

#include "form_facts.h"
#include "format_text.h"
#include "instruction.h"
#include "line.h"

namespace detail {

// Operand values as the conversions take them: %i an int, %X an unsigned.
inline int Number(std::uint8_t n) {
    return n;
}
inline unsigned Hex(std::uint8_t n) {
    return n;
}
// r0 to r9 and XL to ZH have two characters, r10 to r25 three.
inline ShortName Register(std::uint8_t n) {
    return {Instruction::RegisterName(n), static_cast<std::uint8_t>(n < 10 || n >= 26 ? 2 : 3)};
}

// Formats the operands, then the comment values (address, words), at `out`;
// inlined whole, as every line of every listing comes this way.
template <FormatText F, class Operands, std::size_t... I, class... Comment>
KESTROW_ALWAYS_INLINE char* FormatEach(char* out, const LineNaming* naming,
                                       const Operands& operands, std::index_sequence<I...>,
                                       Comment... comment) {
    return FormatInto<F>(out, naming, std::get<I>(operands)..., static_cast<unsigned>(comment)...);
}
template <FormatText F, class Operands, class... Comment>
KESTROW_ALWAYS_INLINE char* Format(char* out, const LineNaming* naming, const Operands& operands,
                                   Comment... comment) {
    return FormatEach<F>(out, naming, operands,
                         std::make_index_sequence<std::tuple_size_v<Operands>>{}, comment...);
}

// The operand as a line with `expression` writes it: an immediate (the one
// hexadecimal number of a layout's operands) or a data address as the
// expression, any other as it is.
template <class T>
T Named(T operand, std::string_view) {
    return operand;
}
inline Expression Named(unsigned, std::string_view expression) {
    return {expression};
}
inline Expression Named(DataAddress, std::string_view expression) {
    return {expression};
}

// Format, with the immediate or data address written as `expression`.
template <FormatText F, class Operands, class... Comment>
char* FormatNamed(char* out, const LineNaming* naming, std::string_view expression,
                  const Operands& operands, Comment... comment) {
    return std::apply(
        [&](auto... operand) {
            return FormatInto<F>(out, naming, Named(operand, expression)...,
                                 static_cast<unsigned>(comment)...);
        },
        operands);
}

// Whether a layout's operands hold an immediate or a data address, which a
// listing may write as an expression.
template <class... T>
constexpr bool HoldsNameable(const std::tuple<T...>*) {
    return (... || (std::same_as<T, unsigned> || std::same_as<T, DataAddress>));
}
template <class Printed>
inline constexpr bool nameable = HoldsNameable(static_cast<const Printed*>(nullptr));

}  // namespace detail

// ---- Operand layouts of the one-word pattern forms ------------------------
// Fields takes the operands out of a word; Print gives them as the format
// prints them.

// xxxx xxrd dddd rrrr: Rd, Rr (5-bit fields)
struct RdRr {
    static constexpr std::uint8_t registerFields = kFieldD5 | kFieldR5;
    static constexpr Operands Fields(std::uint16_t w) {
        return {.d = static_cast<std::uint8_t>(Instruction::FieldD5(w)),
                .r = static_cast<std::uint8_t>(Instruction::FieldR5(w))};
    }
    static auto Print(const Operands& o, const DecodeContext&) {
        return std::tuple{detail::Register(o.d), detail::Register(o.r)};
    }
};
// xxxx xxrd dddd rrrr with Rd = Rr: the one-register aliases (lsl, rol, tst, clr)
struct RdEqualsRr {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static constexpr bool Accepts(std::uint16_t w) {
        return Instruction::FieldD5(w) == Instruction::FieldR5(w);
    }
    static constexpr Operands Fields(std::uint16_t w) {
        return {.d = static_cast<std::uint8_t>(Instruction::FieldD5(w))};
    }
    static auto Print(const Operands& o, const DecodeContext&) {
        return std::tuple{detail::Register(o.d)};
    }
};
// xxxx xxxd dddd xxxx: one register in bits 8..4, destination or source
struct Rd {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static constexpr Operands Fields(std::uint16_t w) {
        return {.d = static_cast<std::uint8_t>(Instruction::FieldD5(w))};
    }
    static auto Print(const Operands& o, const DecodeContext&) {
        return std::tuple{detail::Register(o.d)};
    }
};
// xxxx xxxx dddd xxxx: one of r16..r31
struct Rh {
    static constexpr Operands Fields(std::uint16_t w) {
        return {.d = static_cast<std::uint8_t>(16 + Instruction::FieldD4(w))};
    }
    static auto Print(const Operands& o, const DecodeContext&) {
        return std::tuple{detail::Register(o.d)};
    }
};
// xxxx KKKK dddd KKKK: r16..r31 and an 8-bit immediate
struct RhK8 {
    static constexpr Operands Fields(std::uint16_t w) {
        return {.d = static_cast<std::uint8_t>(16 + Instruction::FieldD4(w)),
                .k = static_cast<std::uint8_t>(Instruction::FieldK8(w))};
    }
    static auto Print(const Operands& o, const DecodeContext&) {
        return std::tuple{detail::Register(o.d), detail::Hex(o.k)};
    }
};
// xxxx xxxx KKdd KKKK: the low register of r25:r24, X, Y or Z and a 6-bit immediate
struct PairK6 {
    static constexpr Operands Fields(std::uint16_t w) {
        return {.d = static_cast<std::uint8_t>(24 + 2 * ((w >> 4) & 3)),
                .k = static_cast<std::uint8_t>(Instruction::FieldK6(w))};
    }
    static auto Print(const Operands& o, const DecodeContext&) {
        return std::tuple{detail::Register(o.d), detail::Hex(o.k)};
    }
};
// xxxx xxxx dddd rrrr: two even register pairs, each as the syntax names a pair
struct PairPair {
    static constexpr Operands Fields(std::uint16_t w) {
        return {.d = static_cast<std::uint8_t>(2 * Instruction::FieldD4(w)),
                .r = static_cast<std::uint8_t>(2 * Instruction::FieldR4(w))};
    }
    static auto Print(const Operands& o, const DecodeContext& c) {
        return std::tuple{c.PairName(o.d / 2), c.PairName(o.r / 2)};
    }
};
// xxxx xxxx dddd rrrr: r16..r31 twice
struct RhRh4 {
    static constexpr Operands Fields(std::uint16_t w) {
        return {.d = static_cast<std::uint8_t>(16 + Instruction::FieldD4(w)),
                .r = static_cast<std::uint8_t>(16 + Instruction::FieldR4(w))};
    }
    static auto Print(const Operands& o, const DecodeContext&) {
        return std::tuple{detail::Register(o.d), detail::Register(o.r)};
    }
};
// xxxx xxxx xddd xrrr: r16..r23 twice
struct RhRh3 {
    static constexpr Operands Fields(std::uint16_t w) {
        return {.d = static_cast<std::uint8_t>(16 + Instruction::FieldD3(w)),
                .r = static_cast<std::uint8_t>(16 + Instruction::FieldR3(w))};
    }
    static auto Print(const Operands& o, const DecodeContext&) {
        return std::tuple{detail::Register(o.d), detail::Register(o.r)};
    }
};
// xxxx xxxd dddd xbbb: a register and a bit number
struct RdBit {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static constexpr Operands Fields(std::uint16_t w) {
        return {.d = static_cast<std::uint8_t>(Instruction::FieldD5(w)),
                .k = static_cast<std::uint8_t>(Instruction::FieldR3(w))};
    }
    static auto Print(const Operands& o, const DecodeContext&) {
        return std::tuple{detail::Register(o.d), detail::Number(o.k)};
    }
};
// xxxx xxxx AAAA Abbb: an I/O register 0..31 and a bit number
struct IoBit {
    static constexpr Operands Fields(std::uint16_t w) {
        return {.k = static_cast<std::uint8_t>(Instruction::FieldR3(w)),
                .a = static_cast<std::uint8_t>(Instruction::FieldA5(w))};
    }
    static auto Print(const Operands& o, const DecodeContext& c) {
        return std::tuple{c.IoName(o.a), detail::Number(o.k)};
    }
};
// xxqx qqxd dddd xqqq: a register loaded with displacement q
struct RdDisplacement {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static constexpr Operands Fields(std::uint16_t w) {
        return {.d = static_cast<std::uint8_t>(Instruction::FieldD5(w)),
                .k = static_cast<std::uint8_t>(Instruction::FieldQ6(w))};
    }
    static auto Print(const Operands& o, const DecodeContext&) {
        return std::tuple{detail::Register(o.d), detail::Number(o.k)};
    }
};
// xxqx qqxr rrrr xqqq: displacement q, then the register stored
struct DisplacementRr {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static constexpr Operands Fields(std::uint16_t w) { return RdDisplacement::Fields(w); }
    static auto Print(const Operands& o, const DecodeContext&) {
        return std::tuple{detail::Number(o.k), detail::Register(o.d)};
    }
};
// xxxx xAAd dddd AAAA: in Rd, A
struct RdIo {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static constexpr Operands Fields(std::uint16_t w) {
        return {.d = static_cast<std::uint8_t>(Instruction::FieldD5(w)),
                .a = static_cast<std::uint8_t>(Instruction::FieldA6(w))};
    }
    static auto Print(const Operands& o, const DecodeContext& c) {
        return std::tuple{detail::Register(o.d), c.IoName(o.a)};
    }
};
// xxxx xAAr rrrr AAAA: out A, Rr
struct IoRr {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static constexpr Operands Fields(std::uint16_t w) { return RdIo::Fields(w); }
    static auto Print(const Operands& o, const DecodeContext& c) {
        return std::tuple{c.IoName(o.a), detail::Register(o.d)};
    }
};
// No operands.
struct NoOperands {
    static constexpr Operands Fields(std::uint16_t) { return {}; }
    static auto Print(const Operands&, const DecodeContext&) { return std::tuple{}; }
};

// ---- Operand layouts of the two-word forms ---------------------------------

// 1001 010k kkkk 11xk kkkk kkkk kkkk kkkk: jmp, call (the low bits of the 22 that
// the part's flash needs; 13 in the historic listing)
struct FarDestination {
    static constexpr auto kind = FormKind::kFar;
    static constexpr Operands Fields(std::uint16_t, std::uint16_t) { return {}; }
    static std::int32_t Target(std::uint16_t w, std::uint16_t w2, const DecodeContext& c) {
        return static_cast<std::int32_t>(Instruction::FarAddress(w, w2) & c.farTargetMask);
    }
    static auto Print(const Operands&, std::int32_t target, const DecodeContext&) {
        return std::tuple{Destination{target}};
    }
};
// 1001 00xd dddd 0000 kkkk kkkk kkkk kkkk: lds Rd, k
struct RdDirect {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static constexpr auto kind = FormKind::kDirect;
    static constexpr Operands Fields(std::uint16_t w, std::uint16_t w2) {
        return {.d = static_cast<std::uint8_t>(Instruction::FieldD5(w)), .data = w2};
    }
    static std::int32_t Target(std::uint16_t, std::uint16_t, const DecodeContext&) { return -1; }
    static auto Print(const Operands& o, std::int32_t, const DecodeContext&) {
        return std::tuple{detail::Register(o.d), DataAddress{o.data}};
    }
};
// 1001 00xr rrrr 0000 kkkk kkkk kkkk kkkk: sts k, Rr
struct DirectRr {
    static constexpr std::uint8_t registerFields = kFieldD5;
    static constexpr auto kind = FormKind::kDirect;
    static constexpr Operands Fields(std::uint16_t w, std::uint16_t w2) {
        return RdDirect::Fields(w, w2);
    }
    static std::int32_t Target(std::uint16_t, std::uint16_t, const DecodeContext&) { return -1; }
    static auto Print(const Operands& o, std::int32_t, const DecodeContext&) {
        return std::tuple{DataAddress{o.data}, detail::Register(o.d)};
    }
};

// ---- The decoder templates -------------------------------------------------

// The register fields a layout or a form declares; none where it declares none.
template <class T>
constexpr std::uint8_t RegisterFieldsOf() {
    if constexpr (requires { T::registerFields; }) {
        return T::registerFields;
    } else {
        return kNoRegisterField;
    }
}

template <class Layout>
concept HasAcceptance = requires(std::uint16_t w) {
    Layout::Accepts(w);
};

// What every decoder template shares: the facts, and Decode as Describe and
// Render of one word (`Form` is the template itself).
template <class Form, FormatText F, Behaviour B>
class FormBase : public Instruction {
public:
    static constexpr std::string_view mnemonic = MnemonicOf<F>::value;
    static constexpr Behaviour does = B;

protected:
    // Formats the line of `line` into the object's text.
    void Print(const Line& line, std::uint16_t w, std::uint16_t w2) {
        length =
            static_cast<std::uint32_t>(Form::Render(text, line, w, w2, *context, nullptr) - text);
        *(text + length) = '\0';
    }
};

// A form without operands: exactly one word.
template <std::uint16_t Ones, FormatText F, Behaviour B = readsOnly>
class ExactForm : public FormBase<ExactForm<Ones, F, B>, F, B> {
public:
    static constexpr FormKind kind = FormKind::kPlain;
    static constexpr bool patternOnly = true;
    static constexpr std::uint16_t ones = Ones;

    static constexpr bool Accepts(std::uint16_t w) { return w == ones; }
    static void Describe(Line&, std::uint16_t, std::uint16_t, const DecodeContext&) {}
    static char* Render(char* out, const Line& line, std::uint16_t w, std::uint16_t,
                        const DecodeContext&, const LineNaming* naming) {
        return detail::Format<F>(out, naming, std::tuple{}, line.address, w);
    }
    bool Decode(std::int32_t& address, WordPointer& word) override {
        const std::uint16_t w = ReadWord(word);
        if (!Accepts(w)) return false;
        this->Print(Line{.address = address}, w, 0);
        return true;
    }
};

// A one-word form with operand bits: pattern test, operand layout, one line.
template <std::uint16_t Ones, std::uint16_t Zeros, class Layout, FormatText F,
          Behaviour B = readsOnly>
class PatternForm : public FormBase<PatternForm<Ones, Zeros, Layout, F, B>, F, B> {
public:
    static constexpr FormKind kind = FormKind::kPlain;
    static constexpr std::uint16_t ones = Ones, zeros = Zeros;
    static constexpr std::uint8_t registerFields = RegisterFieldsOf<Layout>();
    // Whether the pattern alone decides; the aliases also compare fields.
    static constexpr bool patternOnly = !HasAcceptance<Layout>;

    static constexpr bool Accepts(std::uint16_t w) {
        if constexpr (HasAcceptance<Layout>) {
            if (!Layout::Accepts(w)) return false;
        }
        return Instruction::Matches(w, ones, zeros);
    }
    static void Describe(Line& line, std::uint16_t w, std::uint16_t, const DecodeContext&) {
        line.operands = Layout::Fields(w);
    }
    static char* Render(char* out, const Line& line, std::uint16_t w, std::uint16_t,
                        const DecodeContext& c, const LineNaming* naming) {
        return detail::Format<F>(out, naming, Layout::Print(line.operands, c), line.address, w);
    }
    static constexpr bool nameable = detail::nameable<decltype(Layout::Print(
        std::declval<const Operands&>(), std::declval<const DecodeContext&>()))>;
    static char* RenderNamed(char* out, const Line& line, std::uint16_t w, std::uint16_t,
                             const DecodeContext& c, const LineNaming* naming,
                             std::string_view expression) {
        return detail::FormatNamed<F>(out, naming, expression, Layout::Print(line.operands, c),
                                      line.address, w);
    }
    bool Decode(std::int32_t& address, WordPointer& word) override {
        const std::uint16_t w = ReadWord(word);
        if (!Accepts(w)) return false;
        Line line{.address = address};
        Describe(line, w, 0, *this->context);
        this->Print(line, w, 0);
        return true;
    }
};

// A relative branch, jump or call: the destination wraps to the device's flash.
template <std::uint16_t Ones, std::uint16_t Zeros, std::int16_t (*Offset)(std::uint16_t),
          FormatText F, FormKind Kind, Behaviour B>
class RelativeForm : public FormBase<RelativeForm<Ones, Zeros, Offset, F, Kind, B>, F, B> {
    const std::uint32_t mask;

public:
    static constexpr FormKind kind = Kind;
    static constexpr std::uint16_t ones = Ones, zeros = Zeros;
    static constexpr bool patternOnly = true;

    explicit RelativeForm(std::uint32_t branchMask) : mask(branchMask) {}
    static constexpr bool Accepts(std::uint16_t w) { return Instruction::Matches(w, ones, zeros); }
    static std::int32_t Target(std::int32_t address, std::uint16_t w, std::uint32_t mask) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(address + Offset(w)) & mask);
    }
    static void Describe(Line& line, std::uint16_t w, std::uint16_t, const DecodeContext& c) {
        line.target = Target(line.address, w, c.branchMask);
    }
    static char* Render(char* out, const Line& line, std::uint16_t w, std::uint16_t,
                        const DecodeContext&, const LineNaming* naming) {
        return detail::Format<F>(out, naming, std::tuple{Destination{line.target}}, line.address,
                                 w);
    }
    bool Decode(std::int32_t& address, WordPointer& word) override {
        const std::uint16_t w = ReadWord(word);
        if (!Accepts(w)) return false;
        Line line{.address = address};
        line.target = this->target = Target(address, w, mask);
        this->Print(line, w, 0);
        return true;
    }
};

// A two-word form: the line shows the first word's address and both words;
// address and pointer are left on the second word.
template <std::uint16_t Ones, std::uint16_t Zeros, class Layout, FormatText F,
          Behaviour B = readsOnly>
class TwoWordForm : public FormBase<TwoWordForm<Ones, Zeros, Layout, F, B>, F, B> {
public:
    static constexpr FormKind kind = Layout::kind;
    static constexpr std::uint8_t registerFields = RegisterFieldsOf<Layout>();
    static constexpr std::uint16_t ones = Ones, zeros = Zeros;
    static constexpr bool patternOnly = true;

    static constexpr bool Accepts(std::uint16_t w) { return Instruction::Matches(w, ones, zeros); }
    static void Describe(Line& line, std::uint16_t w, std::uint16_t w2, const DecodeContext& c) {
        line.words = 2;
        line.operands = Layout::Fields(w, w2);
        line.target = Layout::Target(w, w2, c);
    }
    static char* Render(char* out, const Line& line, std::uint16_t w, std::uint16_t w2,
                        const DecodeContext& c, const LineNaming* naming) {
        return detail::Format<F>(out, naming, Layout::Print(line.operands, line.target, c),
                                 line.address, w, w2);
    }
    static constexpr bool nameable = detail::nameable<decltype(Layout::Print(
        std::declval<const Operands&>(), std::int32_t{}, std::declval<const DecodeContext&>()))>;
    static char* RenderNamed(char* out, const Line& line, std::uint16_t w, std::uint16_t w2,
                             const DecodeContext& c, const LineNaming* naming,
                             std::string_view expression) {
        return detail::FormatNamed<F>(out, naming, expression,
                                      Layout::Print(line.operands, line.target, c), line.address, w,
                                      w2);
    }
    bool Decode(std::int32_t& address, WordPointer& word) override {
        const std::uint16_t w = ReadWord(word);
        if (!Accepts(w)) return false;
        NextWord(word);
        const std::uint16_t w2 = ReadWord(word);
        Line line{.address = address};
        Describe(line, w, w2, *this->context);
        if (line.target != -1) this->target = line.target;
        this->Print(line, w, w2);
        ++address;
        return true;
    }
};

// Named families, as the forms below use them.
template <std::uint16_t O, std::uint16_t Z, FormatText F, Behaviour B>
using TwoRegisterForm = PatternForm<O, Z, RdRr, F, B>;
template <std::uint16_t O, std::uint16_t Z, FormatText F, Behaviour B>
using EqualRegisterAlias = PatternForm<O, Z, RdEqualsRr, F, B>;
template <std::uint16_t O, std::uint16_t Z, FormatText F, Behaviour B>
using OneRegisterForm = PatternForm<O, Z, Rd, F, B>;
template <std::uint16_t O, std::uint16_t Z, FormatText F, Behaviour B>
using ImmediateForm = PatternForm<O, Z, RhK8, F, B>;
template <std::uint16_t O, std::uint16_t Z, FormatText F, Behaviour B>
using WordImmediateForm = PatternForm<O, Z, PairK6, F, B>;
template <std::uint16_t O, std::uint16_t Z, FormatText F, Behaviour B>
using RegisterBitForm = PatternForm<O, Z, RdBit, F, B>;
template <std::uint16_t O, std::uint16_t Z, FormatText F, Behaviour B>
using IoBitForm = PatternForm<O, Z, IoBit, F, B>;
template <std::uint16_t O, std::uint16_t Z, FormatText F>
using BranchForm =
    RelativeForm<O, Z, Instruction::Offset7, F, FormKind::kBranch, Behaviour{Flow::kBranch}>;
template <std::uint16_t O, std::uint16_t Z, FormatText F, Behaviour B>
using RelativeJumpForm = RelativeForm<O, Z, Instruction::Offset12, F, FormKind::kRelativeJump, B>;
template <std::uint16_t O, std::uint16_t Z, FormatText F, Behaviour B>
using FarJumpForm = TwoWordForm<O, Z, FarDestination, F, B>;

// The catch-all, last in the registry: every word no form accepts.
class UnknownInstruction : public FormBase<UnknownInstruction, "\tunknown\t\t\t; %04X %04X\n",
                                           Behaviour{Flow::kInvalid}> {
public:
    static constexpr FormatText format = "\tunknown\t\t\t; %04X %04X\n";
    static constexpr FormKind kind = FormKind::kUnknown;
    static constexpr bool patternOnly = true;
    static constexpr bool Accepts(std::uint16_t) { return true; }
    static void Describe(Line&, std::uint16_t, std::uint16_t, const DecodeContext&) {}
    static char* Render(char* out, const Line& line, std::uint16_t w, std::uint16_t,
                        const DecodeContext&, const LineNaming* naming) {
        return detail::Format<format>(out, naming, std::tuple{}, line.address, w);
    }
    bool Decode(std::int32_t& address, WordPointer& word) override;
};
