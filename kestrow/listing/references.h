// What refers to each label of the readable listing: the lines that call,
// jump or branch to it, the table words that name it and the code lines whose
// address loads name it. The writer says them in a comment above the label.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "entries.h"
#include "line.h"

// In the order the comment gives them.
enum class ReferenceKind : std::uint8_t {
    kCall,         // call, rcall
    kJump,         // jmp, rjmp
    kBranch,       // the conditional branches
    kTableWord,    // a word that names the code address
    kAddressLoad,  // a pair of lines that loads the address into a register pair
};

struct Reference {
    std::int32_t from;  // the word address of the line that refers
    ReferenceKind kind;
};

// A code line whose address load names a word address: the line of the first
// of its two instructions, and the address.
struct LoadReference {
    std::int32_t from;
    std::int32_t target;
};

class References {
public:
    // The references to `address`, by kind and ascending within a kind.
    std::span<const Reference> To(std::int32_t address) const {
        const auto a = static_cast<std::size_t>(address);
        if (address < 0 || a + 1 >= starts_.size()) return {};
        return std::span(references_).subspan(starts_[a], starts_[a + 1] - starts_[a]);
    }

private:
    friend References FindReferences(std::span<const Entry>, std::span<const Line>,
                                     std::span<const LoadReference>, std::uint32_t);
    std::vector<std::uint32_t> starts_;  // per word address, where its references begin
    std::vector<Reference> references_;  // grouped by the address they refer to
};

// The references that the entries make (instructions whose destination is a
// label, words that name code addresses) and the loads give, to the words
// below `words`. Loads may come in any order.
References FindReferences(std::span<const Entry> entries, std::span<const Line> lines,
                          std::span<const LoadReference> loads, std::uint32_t words);

// References of one kind name at most this many addresses in the comment; the
// rest are counted ("and 23 more").
inline constexpr std::size_t referencesShown = 8;

// The comment line "; called from 0012, 0034; jumped to from 0040" with its
// line feed; nothing for no references.
char* WriteReferences(char* out, std::span<const Reference> references);
