// Which word addresses carry labels, which of them are called routines
// ("sub" labels, with a separator before them) and which have names of their
// own (a symbol's, a vector handler's).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "line.h"
#include "readable.h"

// A label's own name, in place of the one its address makes.
struct NamedLabel {
    std::uint32_t address;
    std::string name;
};

// A byte per word address: whether a label stands there, whether it is
// called and whether it has a name, all known at one look.
class Labels {
public:
    // Labels below `below`; calls may name words up to `calledWords`.
    Labels(std::size_t below, std::size_t calledWords)
        : kinds_(std::max(below, calledWords), 0), below_(below) {}

    // A destination that a line of the listing names.
    bool Labelled(std::size_t address) const { return Is(address, kLabelled); }
    // A destination of call or rcall, or a routine called through Z.
    bool Called(std::size_t address) const { return Is(address, kCalled); }
    // The first labelled address of [from, end), or end.
    std::size_t NextLabelled(std::size_t from, std::size_t end) const {
        end = std::min(end, kinds_.size());
        // Eight words at a time through the stretches without labels.
        constexpr std::uint64_t labelledBits = 0x0101010101010101 * kLabelled;
        for (std::uint64_t eight; from + 8 <= end; from += 8) {
            std::memcpy(&eight, kinds_.data() + from, 8);
            if (eight & labelledBits) break;
        }
        while (from < end && !(kinds_[from] & kLabelled)) ++from;
        return from;
    }

    void Label(std::size_t address) {
        if (address < below_) kinds_[address] |= kLabelled;
    }
    void Call(std::size_t address) {
        if (address < kinds_.size()) kinds_[address] |= kCalled;
    }
    // Label, and Call when `called`, at one look for the common case.
    void Destination(std::size_t address, bool called) {
        if (address < below_) {
            kinds_[address] |= called ? kLabelled | kCalled : kLabelled;
        } else if (called) {
            Call(address);
        }
    }
    // Gives the labels their names (ascending by address, one each); each
    // stands whether a line names it or not. Names from `below` on are none.
    void Name(std::vector<NamedLabel> names);
    // The name of a named address.
    const std::string& NameOf(std::size_t address) const;
    // Copies it to `out` and returns its end: a call of its own, which leaves
    // the writers of the other labels as lean as they are without names.
    char* CopyName(char* out, std::size_t address) const;
    // How long the longest name is: what a label may take of a line.
    std::size_t LongestName() const { return longestName_; }

    // The labels as they stand, for a writer that asks of every line: no
    // indirection on the way.
    struct View {
        const std::uint8_t* kinds;
        std::size_t count;
        // All that stands at an address at one look: 0, or kLabelled with
        // kCalled and kNamed as they hold.
        std::uint8_t Kind(std::size_t address) const {
            return address < count ? kinds[address] : std::uint8_t{0};
        }
    };
    View view() const { return {kinds_.data(), kinds_.size()}; }

    static constexpr std::uint8_t kLabelled = 1, kCalled = 2, kNamed = 4;

private:
    bool Is(std::size_t address, std::uint8_t kind) const {
        return address < kinds_.size() && (kinds_[address] & kind) != 0;
    }
    std::vector<std::uint8_t> kinds_;
    std::size_t below_;
    std::vector<NamedLabel> names_;
    std::size_t longestName_ = 0;
};

struct LabelRules {
    std::uint32_t below;        // destinations from here on carry no label
    std::size_t calledWords;    // the words a call may name (more than the flash)
    const std::uint8_t* image;  // the words, for the code addresses of tables
};

// What the readable listing found beyond the lines: routines called through Z,
// and where the code reads tables.
struct FoundAddresses {
    std::span<const std::uint32_t> indirectCalls;
    std::span<const std::uint32_t> reads;
};

// The labels of the lines as `roles` show them (every line code when it is
// empty): the destinations of code lines, the code addresses of table words,
// the routines called through Z and the tables the code reads.
Labels FindLabels(std::span<const Line> lines, std::span<const LineRole> roles,
                  const FoundAddresses& found, const LabelRules& rules);
