/*
 * Picks out the symbols that may name a flash word and the word ranges that functions and objects
 * cover, then turns both into the set of words where lines must begin. FindFlashSymbols goes over
 * the symbols twice, because a weak one may depend on a text symbol that comes later. The result
 * points into the caller's symbols, which must outlive it.
 */
#include "flash_symbols.h"

#include <algorithm>

namespace {

bool InText(const Symbol& s, std::uint32_t flashBytes) {
    return s.place == SymbolPlace::kText && s.address < flashBytes;
}

// A function or object at an even byte, its words within the image.
void AddRange(std::vector<WordRange>& ranges, const Symbol& s, std::uint32_t words,
              bool wholeWords) {
    if (s.size == 0 || (wholeWords && s.address % 2 != 0)) return;
    // Rounds up to take in a half-used last word: an object at byte 5 of size 4 ends at (5 + 4 +
    // 1) / 2 = 5, so it covers words 2 to 4. The sum is 64 bits wide so that a huge size cannot
    // wrap.
    const std::uint64_t end = (std::uint64_t{s.address} + s.size + 1) / 2;
    const std::uint32_t begin = s.address / 2;
    if (begin < words)
        ranges.push_back({begin, static_cast<std::uint32_t>(std::min<std::uint64_t>(end, words))});
}

}  // namespace

FlashSymbols FindFlashSymbols(std::span<const Symbol> symbols, std::uint32_t flashBytes,
                              std::uint32_t words) {
    FlashSymbols found;
    std::vector<std::uint32_t> placed;  // the addresses of the symbols in text
    for (const Symbol& s : symbols) {
        if (InText(s, flashBytes)) placed.push_back(s.address);
    }
    std::sort(placed.begin(), placed.end());
    for (const Symbol& s : symbols) {
        const bool inText = InText(s, flashBytes);
        const bool weakBeside =
            s.place == SymbolPlace::kUntold && s.binding == SymbolBinding::kWeak &&
            s.address < flashBytes &&
            (s.size > 0 || std::binary_search(placed.begin(), placed.end(), s.address));
        if (!inText && !weakBeside) continue;
        if (s.address % 2 == 0 && s.address / 2 < words) found.naming.push_back(&s);
        // A weak symbol of untold place gives a name at most, never a range, even when it has a
        // size.
        if (!inText) continue;
        // A function's code is whole words; an object in flash may begin at an odd byte.
        if (s.kind == SymbolKind::kFunction) AddRange(found.functions, s, words, true);
        if (s.kind == SymbolKind::kObject) AddRange(found.objects, s, words, false);
    }
    // Symbols at one address keep their input order.
    std::stable_sort(found.naming.begin(), found.naming.end(),
                     [](const Symbol* a, const Symbol* b) { return a->address < b->address; });
    return found;
}

AddressSet SymbolStarts(const FlashSymbols& symbols, std::uint32_t words) {
    // One bit more than there are words, since a range may end at `words` itself.
    AddressSet starts(std::size_t{words} + 1);
    for (const Symbol* s : symbols.naming) starts.set(s->address / 2);
    for (const auto* ranges : {&symbols.functions, &symbols.objects}) {
        for (const WordRange& r : *ranges) {
            starts.set(r.begin);
            starts.set(r.end);
        }
    }
    return starts;
}
