/*
 * Gathers the words where code may start, sorts them and drops duplicates, then measures the
 * vector table at each. Layout answers the questions about single words. Given is asked before
 * Word there, so a word's value counts only when the file gives it and it is listed.
 */
#include "code_starts.h"

#include <algorithm>

#include "instruction.h"
#include "registry.h"

namespace {

constexpr std::uint16_t kErased = 0xFFFF, kReti = 0x9518;

class Layout {
public:
    explicit Layout(const ImageLayout& layout) : in_(layout) {}

    // One given byte of the two is enough.
    bool Given(std::uint32_t word) const {
        return word < in_.listed && (in_.given->test(2 * word) || in_.given->test(2 * word + 1));
    }
    std::uint16_t Word(std::uint32_t word) const { return ReadWord(in_.image + 2 * word); }
    // Whether no code runs into `word` from the word before it.
    bool AfterBlank(std::uint32_t word) const {
        return word == 0 || !Given(word - 1) || Word(word - 1) == kErased;
    }
    // The slots from `base` on that a vector table could hold.
    std::uint32_t Slots(std::uint32_t base) const {
        const std::uint32_t size = in_.vectorWords;
        std::uint32_t slots = 0;
        // At least one slot is tried even when `vectors` is 0, so a lone reset jump still makes a
        // table.
        for (; slots < std::max<std::uint32_t>(in_.vectors, 1); ++slots) {
            const std::uint32_t at = base + slots * size;
            if (at + size > in_.listed || !Given(at)) break;
            // Only a slot's first word is judged; a jmp takes two words, so it counts only in
            // two-word slots.
            const std::uint16_t w = Word(at);
            const FormId form = FirstAcceptingForm(w);
            const bool jumps = form == FormId::kRjmp || (size == 2 && form == FormId::kJmp);
            // The reset slot jumps; the others may also return or be erased.
            if (!jumps && (slots == 0 || (w != kReti && w != kErased))) break;
        }
        return slots;
    }

private:
    const ImageLayout& in_;
};

}  // namespace

CodeStarts FindCodeStarts(const ImageLayout& in) {
    const Layout layout(in);
    std::vector<std::uint32_t> candidates;
    if (layout.Given(0)) candidates.push_back(0);
    if (const std::size_t first = in.given->first(); first / 2 < in.listed)
        candidates.push_back(static_cast<std::uint32_t>(first / 2));
    for (std::uint32_t k = 0; k < in.bootSections; ++k) {
        // With 8192 flash words and a smallest size of 256 bytes, k = 0 gives word 8064 and k = 1
        // word 7936.
        const std::uint64_t bytes = std::uint64_t{in.smallestBootBytes} << k;
        // A section as large as the flash leaves no word before it, and the later sizes are larger
        // still.
        if (bytes / 2 >= in.flashWords) break;
        const auto start = static_cast<std::uint32_t>(in.flashWords - bytes / 2);
        if (layout.Given(start) && layout.Word(start) != kErased && layout.AfterBlank(start))
            candidates.push_back(start);
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    CodeStarts starts;
    starts.blocks = candidates;
    for (const std::uint32_t base : candidates) {
        // With no slots the candidate stays a block but gets no table.
        if (const std::uint32_t slots = layout.Slots(base)) starts.tables.push_back({base, slots});
    }
    return starts;
}
