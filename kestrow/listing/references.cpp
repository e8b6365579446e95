#include "references.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "format_text.h"

namespace {

constexpr std::size_t kinds = static_cast<std::size_t>(ReferenceKind::kAddressLoad) + 1;

struct Found {
    std::int32_t target, from;
};

// How an entry refers to its destination, or false when it does not: other
// lines, and destinations written as numbers, name no label.
bool KindOf(const Entry& entry, std::span<const Line> lines, ReferenceKind& kind) {
    if (entry.target < 0 || entry.numericTarget) return false;
    if (entry.kind == EntryKind::kCodeAddress) {
        kind = ReferenceKind::kTableWord;
        return true;
    }
    if (entry.kind != EntryKind::kInstruction) return false;
    switch (lines[entry.line].flow) {
        case Flow::kCall:
            kind = ReferenceKind::kCall;
            return true;
        case Flow::kJump:
            kind = ReferenceKind::kJump;
            return true;
        case Flow::kBranch:
            kind = ReferenceKind::kBranch;
            return true;
        default:
            return false;
    }
}

// The words in front of the addresses of one kind.
char* WriteLead(char* out, ReferenceKind kind) {
    switch (kind) {
        case ReferenceKind::kCall:
            return Append(out, "called from ");
        case ReferenceKind::kJump:
            return Append(out, "jumped to from ");
        case ReferenceKind::kBranch:
            return Append(out, "branched to from ");
        case ReferenceKind::kTableWord:
            return Append(out, "named by the table words at ");
        case ReferenceKind::kAddressLoad:
            return Append(out, "its address loaded at ");
    }
    return out;
}

}  // namespace

References FindReferences(std::span<const Entry> entries, std::span<const Line> lines,
                          std::span<const LoadReference> loads, std::uint32_t words) {
    // Each kind apart, in the order of the lines: entries come in address order.
    std::array<std::vector<Found>, kinds> found;
    for (const Entry& entry : entries) {
        ReferenceKind kind;
        if (KindOf(entry, lines, kind) && static_cast<std::uint32_t>(entry.target) < words)
            found[static_cast<std::size_t>(kind)].push_back({entry.target, entry.address});
    }
    std::vector<Found>& loaded = found[static_cast<std::size_t>(ReferenceKind::kAddressLoad)];
    for (const LoadReference& load : loads) {
        if (load.target >= 0 && static_cast<std::uint32_t>(load.target) < words)
            loaded.push_back({load.target, load.from});
    }
    std::sort(loaded.begin(), loaded.end(),
              [](const Found& a, const Found& b) { return a.from < b.from; });

    // A counting sort by the address referred to: each address's end, then
    // filled from the back, last kind and last line first, so that every
    // address keeps its references by kind and in order.
    References references;
    std::vector<std::uint32_t>& starts = references.starts_;
    starts.assign(std::size_t{words} + 1, 0);
    std::size_t total = 0;
    for (const std::vector<Found>& kind : found) {
        total += kind.size();
        for (const Found& f : kind) ++starts[static_cast<std::size_t>(f.target)];
    }
    std::uint32_t end = 0;
    for (std::uint32_t& start : starts) start = end += start;
    references.references_.resize(total);
    for (std::size_t k = kinds; k-- > 0;) {
        for (auto f = found[k].rbegin(); f != found[k].rend(); ++f) {
            references.references_[--starts[static_cast<std::size_t>(f->target)]] = {
                f->from, static_cast<ReferenceKind>(k)};
        }
    }
    return references;
}

char* WriteReferences(char* out, std::span<const Reference> references) {
    if (references.empty()) return out;
    out = Append(out, "; ");
    for (std::size_t i = 0; i < references.size();) {
        const ReferenceKind kind = references[i].kind;
        std::size_t end = i;
        while (end < references.size() && references[end].kind == kind) ++end;
        if (i > 0) out = Append(out, "; ");
        out = WriteLead(out, kind);
        const std::size_t shown = std::min(end - i, referencesShown);
        for (std::size_t j = i; j < i + shown; ++j) {
            if (j > i) out = Append(out, ", ");
            out = WriteHexOfWidth<4>(out, static_cast<unsigned>(references[j].from));
        }
        if (end - i > shown) {
            out = Append(out, " and ");
            out = format_detail::WriteDecimal(out, static_cast<int>(end - i - shown));
            out = Append(out, " more");
        }
        i = end;
    }
    *out++ = '\n';
    return out;
}
