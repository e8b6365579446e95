// What each form costs and which status flags it changes, on each AVR core, from
// the instruction set manual's tables. The table itself is generated
// (make_timing_table.py, from facts/avr-instruction-facts.tsv).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "form_table.h"

// The cores whose timings differ, in the order the facts give them.
enum class Core : std::uint8_t {
    kAvrE,   // classic and megaAVR
    kAvrXm,  // XMEGA
    kAvrXt,  // tinyAVR 0/1/2, AVR Dx
    kAvrRc,  // the reduced core (ATtiny4 to ATtiny40, ATtiny102/104)
};
inline constexpr std::size_t coreCount = 4;

// The core of an avr-gcc architecture: avrtiny the reduced core; avrxmega3 (the
// tinyAVR 0/1/2 and AVR Dx parts) AVRxt; the other avrxmega ones the XMEGA;
// every other the classic and megaAVR timing.
constexpr Core CoreOfFamily(std::string_view family) {
    if (family == "avrtiny") return Core::kAvrRc;
    if (family == "avrxmega3") return Core::kAvrXt;
    if (family.starts_with("avrxmega")) return Core::kAvrXm;
    return Core::kAvrE;
}

// How a form's count on one core reads.
enum class CycleRule : std::uint8_t {
    kFixed,     // n
    kTwoCases,  // n or `second`: a branch not taken or taken; the two cases the manual
                // gives for des and the reduced core's indirect loads
    kSkip,      // n when nothing is skipped, n plus the skipped instruction's words
    kWidePc,    // n, and one more on a part with a 22-bit program counter
    kUnstated,  // the manual gives none: sleep, break and spm wait on the hardware
    kAbsent,    // the core does not have the form
};

struct CoreCycles {
    CycleRule rule = CycleRule::kAbsent;
    std::uint8_t n = 0, second = 0;
};
constexpr CoreCycles Fixed(std::uint8_t n) {
    return {CycleRule::kFixed, n};
}
constexpr CoreCycles TwoCases(std::uint8_t n, std::uint8_t second) {
    return {CycleRule::kTwoCases, n, second};
}
constexpr CoreCycles Skip(std::uint8_t n) {
    return {CycleRule::kSkip, n};
}
constexpr CoreCycles WidePc(std::uint8_t n) {
    return {CycleRule::kWidePc, n};
}
inline constexpr CoreCycles unstated{CycleRule::kUnstated};
inline constexpr CoreCycles absent{CycleRule::kAbsent};

// The status register's flags, by their bit in SREG.
inline constexpr std::string_view flagLetters = "ITHSVNZC";  // bit 7 first
inline constexpr std::uint8_t allFlags = 0xFF;

// One form's row of the facts: the first word's fixed bits that the row gives
// (so that a test can hold them against the decoder's), the flags it changes,
// its cycles on each core.
struct FormTiming {
    FormId id;
    std::uint16_t ones, zeros;
    bool equalRegisters;  // the row asks Rd = Rr, as lsl, rol, tst and clr do
    std::uint8_t flags;   // SREG bits
    std::array<CoreCycles, coreCount> cycles;
};

extern const std::array<FormTiming, formCount> formTimings;

inline const FormTiming& TimingOf(FormId id) {
    return formTimings[static_cast<std::size_t>(id)];
}
inline const CoreCycles& CyclesOn(FormId id, Core core) {
    return TimingOf(id).cycles[static_cast<std::size_t>(core)];
}

// Each row stands at the index of its id.
constexpr bool InIdOrder(const std::array<FormTiming, formCount>& timings) {
    for (std::size_t i = 0; i < timings.size(); ++i)
        if (static_cast<std::size_t>(timings[i].id) != i) return false;
    return true;
}
