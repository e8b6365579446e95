// Base class of every kestrow instruction decoder: the pattern test, the operand
// extractors and the register and I/O name tables that all forms share.
#pragma once

#include <cstdint>

// Points at the low byte of a 16-bit little-endian word inside the flash image.
// Words are read through ReadWord, never through a cast to uint16_t*, so the
// image needs no alignment and the host's byte order does not matter.
using WordPointer = const std::uint8_t*;

constexpr std::uint16_t ReadWord(WordPointer word) {
    return static_cast<std::uint16_t>(word[0] | word[1] << 8);
}
constexpr void NextWord(WordPointer& word) {
    word += 2;
}

// What decoding needs to know of the part: the I/O register names its lines
// print and how many bits of a jmp or call destination they show.
struct DecodeContext {
    const char* ioNames[64] = {};  // null where the part names no register
    std::uint32_t farTargetMask = 0x1FFF;
    // Relative destinations wrap to these bits of the flash's word addresses.
    std::uint32_t branchMask = 0x0FFF;
    const char* ioNumberPrefix = "$";  // in front of an unnamed I/O address's digits
    // A register pair by its low register alone ("r24", avr-as) instead of
    // high:low ("r25:r24", avra).
    bool pairsByLowRegister = false;

    // The name of I/O address a, or "$XX" ("0xXX" with that prefix). Not
    // reentrant, as IoRegisterName.
    const char* IoName(std::uint16_t a) const;
    // Register pair n (r2n+1:r2n) as movw names it.
    const char* PairName(std::uint16_t n) const;
};

// The names and destination width of the historic listing (AT90S8515, ATmega161).
const DecodeContext& HistoricContext();

// Exactly the names that the listing header defines with .def.
extern const char registerNames[32][20];

class Instruction {
public:
    Instruction();
    virtual ~Instruction() = default;

    // Accepts the word at `word` (word address `address`) and formats its line,
    // or returns false and changes nothing. Two-word forms leave both arguments
    // on their second word.
    virtual bool Decode(std::int32_t& address, WordPointer& word) = 0;
    // The line of the last accepted word, and its destination (-1 for none).
    virtual const char* Result(std::int32_t& target);

    static constexpr bool Matches(std::uint16_t word, std::uint16_t ones, std::uint16_t zeros) {
        return (word & ones) == ones && (static_cast<std::uint16_t>(~word) & zeros) == zeros;
    }
    static constexpr int IsRegister(std::uint16_t n) { return n <= 31 ? 1 : 0; }
    static constexpr int IsUpperRegister(std::uint16_t n) { return n >= 16 && n <= 31 ? 1 : 0; }

    // Operand fields, packed from bit 0 upwards.
    static constexpr std::uint16_t FieldD5(std::uint16_t w) {
        return (w >> 4) & 0x1F;
    }                                                          // bits 8..4
    static constexpr std::uint16_t FieldR5(std::uint16_t w) {  // bit 9, 3..0
        return static_cast<std::uint16_t>((w & 0xF) | ((w & 0x200) ? 0x10 : 0));
    }
    static constexpr std::uint16_t FieldD4(std::uint16_t w) { return (w >> 4) & 0xF; }  // bits 7..4
    static constexpr std::uint16_t FieldR4(std::uint16_t w) { return w & 0xF; }         // bits 3..0
    static constexpr std::uint16_t FieldD3(std::uint16_t w) { return (w >> 4) & 7; }    // bits 6..4
    static constexpr std::uint16_t FieldR3(std::uint16_t w) { return w & 7; }           // bits 2..0
    static constexpr std::uint16_t FieldK8(std::uint16_t w) {  // bits 11..8, 3..0
        return static_cast<std::uint16_t>(((w >> 4) & 0xF0) + (w & 0xF));
    }
    static constexpr std::uint16_t FieldK6(std::uint16_t w) {  // bits 7..6, 3..0
        return static_cast<std::uint16_t>(((w >> 2) & 0x30) + (w & 0xF));
    }
    static constexpr std::uint16_t FieldQ6(std::uint16_t w) {  // bit 13, 11..10, 2..0
        return static_cast<std::uint16_t>(((w >> 8) & 0x20) + ((w >> 7) & 0x18) + (w & 7));
    }
    static constexpr std::uint16_t FieldA5(std::uint16_t w) {
        return (w >> 3) & 0x1F;
    }                                                          // bits 7..3
    static constexpr std::uint16_t FieldA6(std::uint16_t w) {  // bits 10..9, 3..0
        return static_cast<std::uint16_t>(((w >> 5) & 0x30) + (w & 0xF));
    }

    // The reduced core's one-word lds and sts: bits 10..9, 3..0 and the
    // inverse of bit 8 above bit 8 itself give data addresses 0x40 to 0xBF.
    static constexpr std::uint16_t ReducedDataAddress(std::uint16_t w) {
        return static_cast<std::uint16_t>(((w & 0x100) ? 0x40 : 0x80) | ((w >> 5) & 0x30) |
                                          (w & 0xF));
    }

    // Relative displacements plus one: added to the branch's own address they
    // give its destination.
    static constexpr std::int16_t Offset12(std::uint16_t w) {
        // Bits 11..0 sign-extended: bit 11 counts -2048.
        return static_cast<std::int16_t>(((w & 0xFFF) ^ 0x800) - 0x800 + 1);
    }
    static constexpr std::int32_t FarTarget(std::uint16_t, std::uint16_t word2) {
        return word2 & 0x1FFF;
    }
    // All 22 bits of a jmp or call destination: bits 8..4 and 0 of the first
    // word above the 16 bits of the second.
    static constexpr std::uint32_t FarAddress(std::uint16_t first, std::uint16_t second) {
        return (first & 0x01F0u) << 13 | (first & 1u) << 16 | second;
    }
    static constexpr std::int16_t Offset7(std::uint16_t w) {
        // Bits 9..3 sign-extended: bit 9 counts -64.
        return static_cast<std::int16_t>((((w >> 3) & 0x7F) ^ 0x40) - 0x40 + 1);
    }

    static const char* RegisterName(std::uint16_t n) { return registerNames[n]; }
    // The historic names. Not reentrant: an unnamed address is formatted into
    // one shared buffer.
    static const char* IoRegisterName(std::uint16_t a);

    // The part the decoder prints for; the historic one until set.
    void UseContext(const DecodeContext& c) { context = &c; }

protected:
    std::int32_t target;
    char text[1000];
    std::uint32_t length = 0;
    const DecodeContext* context;
};

extern const char ioRegisterNames[19][20];
extern char ioNameBuffer[8];

static_assert(Instruction::FieldK8(0xE5A3) == 0x53);
static_assert(Instruction::FieldR5(0x0210) == 16 && Instruction::FieldR5(0x000F) == 15);
static_assert(Instruction::FieldD5(0x01F0) == 31);
static_assert(Instruction::FieldQ6(0xAC0F) == 63 && Instruction::FieldA6(0xB7FF) == 0x3F);
static_assert(Instruction::FieldK6(0x96CF) == 0x3F);
static_assert(Instruction::Offset12(0x000) == 1 && Instruction::Offset12(0xFFF) == 0);
static_assert(Instruction::Offset12(0x800) == -2047 && Instruction::Offset12(0x7FF) == 2048);
static_assert(Instruction::Offset7(0x00 << 3) == 1 && Instruction::Offset7(0x7F << 3) == 0);
static_assert(Instruction::Offset7(0x40 << 3) == -63 && Instruction::Offset7(0x3F << 3) == 64);
static_assert(Instruction::FarTarget(0x940E, 0x2345) == 0x0345);
static_assert(Instruction::FarAddress(0x95FF, 0xFFFF) == 0x3FFFFF &&
              Instruction::FarAddress(0x940F, 0x0002) == 0x10002 &&
              Instruction::FarAddress(0x941C, 0x0000) == 0x20000);
static_assert(Instruction::ReducedDataAddress(0xA100) == 0x40 &&
              Instruction::ReducedDataAddress(0xA71F) == 0x7F &&
              Instruction::ReducedDataAddress(0xA020) == 0x80 &&
              Instruction::ReducedDataAddress(0xA6FF) == 0xBF);
static_assert(Instruction::Matches(0x0C00, 0x0C00, 0xF000) &&
              !Instruction::Matches(0x1C00, 0x0C00, 0xF000));
