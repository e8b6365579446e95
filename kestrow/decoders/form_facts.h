// What the listing and its passes know of a form beyond its line: its kind, how
// control leaves it, what it does to the registers the flow pass follows, and the
// operands of one of its words as numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "form_table.h"
#include "format_text.h"

// How a form's words are laid out.
enum class FormKind : std::uint8_t {
    kPlain,         // one word, no destination
    kBranch,        // a conditional branch: Offset7 from its address
    kRelativeJump,  // rjmp, rcall: Offset12
    kFar,           // jmp, call: two words, the destination in the second
    kDirect,        // lds, sts: two words, a data address in the second
    kUnknown,       // no form: the catch-all
};

// How control leaves an instruction.
enum class Flow : std::uint8_t {
    kNext,          // to the next instruction
    kBranch,        // to its destination or the next one
    kJump,          // to its destination
    kCall,          // to its destination, and back to the next one
    kReturn,        // nowhere the flow pass can follow
    kSkip,          // to the next instruction or the one after it
    kIndirectJump,  // through Z
    kIndirectCall,  // through Z, and back
    kInvalid,       // no instruction: code does not run into it
};

// What a form does to the registers that the flow pass keeps: Rd is the form's
// first register operand, K its constant.
enum class Effect : std::uint8_t {
    kNone,               // writes no register the pass keeps
    kLdi,                // Rd = K
    kSubi,               // Rd -= K
    kSbci,               // Rd -= K + borrow
    kCpi,                // compares Rd with K: the bound of a switch
    kMov,                // Rd = Rr
    kMovw,               // Rd+1:Rd = Rr+1:Rr
    kWritesRd,           // Rd gets a value the pass does not know
    kAdiw,               // Rd+1:Rd += K
    kSbiw,               // Rd+1:Rd -= K
    kWritesR0R1,         // the multiplies
    kLpm,                // Rd = the program memory byte at Z
    kLpmPlus,            // the same, then Z += 1
    kElpm,               // Rd = the byte at RAMPZ:Z
    kElpmPlus,           // the same, then Z += 1
    kOut,                // I/O A = Rd: RAMPZ for elpm
    kLoad,               // Rd = data at the pointer plus K, which stays
    kLoadMovesPointer,   // Rd = data at the pointer, which moves
    kStoreMovesPointer,  // the pointer moves
};

// A form's flow and effect, and for the forms that move a pointer its low
// register (X 26, Y 28, Z 30).
struct Behaviour {
    Flow flow = Flow::kNext;
    Effect effect = Effect::kNone;
    std::uint8_t pointer = 0;
};

// The behaviours the forms are given, by what they do.
inline constexpr Behaviour readsOnly{};
inline constexpr Behaviour writesRd{Flow::kNext, Effect::kWritesRd};
inline constexpr Behaviour writesR0R1{Flow::kNext, Effect::kWritesR0R1};
inline constexpr Behaviour skips{Flow::kSkip};
inline constexpr Behaviour jumps{Flow::kJump};
inline constexpr Behaviour calls{Flow::kCall};
inline constexpr Behaviour returns{Flow::kReturn};
inline constexpr Behaviour jumpsThroughZ{Flow::kIndirectJump};
inline constexpr Behaviour callsThroughZ{Flow::kIndirectCall};
constexpr Behaviour Does(Effect effect, std::uint8_t pointer = 0) {
    return {Flow::kNext, effect, pointer};
}

// The 5-bit register fields a form's operands hold: Rd in bits 8..4, Rr in
// bit 9 and bits 3..0. Their high bit (8 and 9) tells r16..r31 from r0..r15,
// which the reduced core does not have.
enum RegisterFields : std::uint8_t { kNoRegisterField = 0, kFieldD5 = 1, kFieldR5 = 2 };

// The operands of one word (and its second word) as numbers: the registers
// (Rd first, as the form's layout orders them), the constant (an immediate, a
// bit number, a displacement), the I/O address and the data address.
struct Operands {
    std::uint8_t d = 0, r = 0, k = 0, a = 0;
    std::uint16_t data = 0;
};

struct FormFacts {
    FormId id;
    std::string_view mnemonic;
    FormKind kind;
    Behaviour does;
    std::uint8_t registerFields = kNoRegisterField;
    std::uint8_t words = 1;
};

// The mnemonic of a format: "\tldi\t%s, 0x%02X..." is "ldi".
template <FormatText F>
struct MnemonicOf {
private:
    static constexpr std::size_t begin = 1, end = [] {
        std::size_t i = begin;
        while (F.chars[i] != '\t') ++i;
        return i;
    }();

public:
    static constexpr std::string_view value{F.chars + begin, end - begin};
};

static_assert(MnemonicOf<"\tld\t%s, X+\t\t; %04X %04X\n">::value == "ld");
static_assert(MnemonicOf<"\tlpm\t\t\t\t; %04X %04X\n">::value == "lpm");
