// What the listing and the part table know of a form beyond its line: its
// kind and its key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format_text.h"

// What the listing needs to know of a form beyond its line.
enum class FormKind : std::uint8_t {
    kPlain,         // one word, no destination
    kBranch,        // a conditional branch: Offset7 from its address
    kRelativeJump,  // rjmp, rcall: Offset12
    kFar,           // jmp, call: two words, the destination in the second
    kDirect,        // lds, sts: two words, a data address in the second
    kUnknown,       // no form: the catch-all
};

// A form's name as the part table writes it: its line without the comment,
// each run of tabs one blank ("ld %s, X+", "jmp avr%04X", "lpm").
template <FormatText F>
struct FormKey {
private:
    struct Text {
        std::array<char, F.length> chars{};
        std::size_t length = 0;
    };
    static constexpr Text Make() {
        Text key;
        bool gap = false;
        for (std::size_t i = 0; i < F.length && F.chars[i] != ';'; ++i) {
            if (F.chars[i] == '\t') {
                gap = key.length > 0;
                continue;
            }
            if (gap) key.chars[key.length++] = ' ';
            gap = false;
            key.chars[key.length++] = F.chars[i];
        }
        return key;
    }
    static constexpr Text text = Make();

public:
    static constexpr std::string_view value{text.chars.data(), text.length};
};

static_assert(FormKey<"\tld\t%s, X+\t\t; %04X %04X\n">::value == "ld %s, X+");
static_assert(FormKey<"\tlpm\t\t\t\t; %04X %04X\n">::value == "lpm");

// The 5-bit register fields a form's operands hold: Rd in bits 8..4, Rr in
// bit 9 and bits 3..0. Their high bit (8 and 9) tells r16..r31 from r0..r15,
// which the reduced core does not have.
enum RegisterFields : std::uint8_t { kNoRegisterField = 0, kFieldD5 = 1, kFieldR5 = 2 };

struct FormFacts {
    std::string_view key;
    FormKind kind;
    std::uint8_t registerFields = kNoRegisterField;
};
