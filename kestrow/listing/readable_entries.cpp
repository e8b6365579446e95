// The entries of the plain and the readable listing.
#include <algorithm>

#include "entries.h"
#include "instruction.h"

namespace {

// Data rows hold at most this many words, and rows of text this many, so that
// a string of 80 characters stands whole on one line.
constexpr std::uint32_t rowWords = 8, textRowWords = 40;
// Shorter stretches of erased or absent words are listed as data.
constexpr std::uint32_t skippedAtLeast = 8;

void AddInstruction(std::vector<Entry>& entries, const Line& line, std::size_t index) {
    Entry& entry = entries.emplace_back();
    entry.returns = line.flow == Flow::kReturn;
    entry.address = line.address;
    entry.words = line.words;
    entry.target = line.target;
    entry.line = static_cast<std::uint32_t>(index);
}

// The words of a run of data lines one at a time: a line, or one word of a gap.
class Run {
public:
    struct Unit {
        std::size_t line;
        std::uint32_t offset = 0;  // inside a gap
        bool operator==(const Unit&) const = default;
    };

    Run(std::span<const Line> lines, const Labels& labels, const ReadableLayout& layout)
        : lines_(lines), labels_(labels), layout_(layout) {}

    std::int32_t Address(const Unit& u) const {
        return lines_[u.line].address + static_cast<std::int32_t>(u.offset);
    }
    // The words of a line that lie in the listed image: a two-word form cut by
    // its end has one.
    std::uint32_t Words(const Unit& u) const {
        const Line& line = lines_[u.line];
        if (IsGap(line)) return 1;
        return std::min<std::uint32_t>(line.words,
                                       layout_.listed - static_cast<std::uint32_t>(line.address));
    }
    bool Blank(const Unit& u) const {
        const Line& line = lines_[u.line];
        return IsGap(line) ||
               (line.words == 1 && ReadWord(layout_.image + 2 * line.address) == 0xFFFF);
    }
    bool Labelled(const Unit& u) const { return labels_.Labelled(Address(u)); }
    // Whether byte `b` of the image is text.
    bool Text(std::size_t b) const { return layout_.text->test(b); }
    // Whether the unit holds text.
    bool HoldsText(const Unit& u) const {
        const auto b = 2 * static_cast<std::size_t>(Address(u));
        return !IsGap(lines_[u.line]) && (Text(b) || Text(b + 1));
    }
    // Whether a string goes on across the start of the unit.
    bool InsideText(const Unit& u) const {
        const auto b = 2 * static_cast<std::size_t>(Address(u));
        return b > 0 && Text(b - 1) && Text(b) && layout_.image[b - 1] != 0;
    }
    // Whether a row of text may end before the unit: a string ends just before
    // it, or in its first byte.
    bool EndsString(const Unit& u) const {
        const auto b = 2 * static_cast<std::size_t>(Address(u));
        return b > 0 && Text(b - 1) && (layout_.image[b - 1] == 0 || layout_.image[b] == 0);
    }
    Unit Next(const Unit& u) const {
        if (IsGap(lines_[u.line]) && u.offset + 1 < lines_[u.line].words)
            return {u.line, u.offset + 1};
        return {u.line + 1, 0};
    }

    // Takes blank words without a label from `u` on (not past `end`): how many,
    // and whether the file gives some of them (erased) and leaves some out (absent).
    std::uint32_t TakeBlank(Unit& u, const Unit& end, bool& erased, bool& absent) const {
        std::uint32_t count = 0;
        while (!(u == end) && Blank(u)) {
            const Line& line = lines_[u.line];
            const auto from = static_cast<std::size_t>(Address(u));
            // Through a gap up to its next label at once.
            const std::size_t to =
                IsGap(line) ? labels_.NextLabelled(
                                  from, static_cast<std::size_t>(line.address) + line.words)
                            : from + (Labelled(u) ? 0 : 1);
            if (to == from) break;
            Given(from, to, erased, absent);
            count += static_cast<std::uint32_t>(to - from);
            u = to < static_cast<std::size_t>(line.address) + line.words
                    ? Unit{u.line, static_cast<std::uint32_t>(to - line.address)}
                    : Unit{u.line + 1, 0};
        }
        return count;
    }
    // Whether `at` blank words follow from `u` on, labels or not.
    bool BlankFor(Unit u, const Unit& end, std::uint32_t at) const {
        std::uint32_t count = 0;
        while (!(u == end) && Blank(u) && count < at) {
            const Line& line = lines_[u.line];
            count += IsGap(line) ? line.words - u.offset : 1;
            u = {u.line + 1, 0};
        }
        return count >= at;
    }

private:
    // A word is given when the file gives either of its bytes.
    void Given(std::size_t from, std::size_t to, bool& erased, bool& absent) const {
        const AddressSet& given = *layout_.given;
        if (given.any(2 * from, 2 * to)) erased = true;
        for (std::size_t w = from; w < to && !absent; ++w)
            absent = !given.test(2 * w) && !given.test(2 * w + 1);
    }

    std::span<const Line> lines_;
    const Labels& labels_;
    const ReadableLayout& layout_;
};

}  // namespace

std::vector<Entry> PlainEntries(std::span<const Line> lines) {
    std::vector<Entry> entries;
    entries.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) AddInstruction(entries, lines[i], i);
    return entries;
}

std::vector<Entry> ReadableEntries(std::span<const Line> lines, std::span<const LineRole> roles,
                                   const Labels& labels, const ReadableLayout& layout) {
    const std::size_t n = lines.size();
    std::vector<Entry> entries;
    entries.reserve(n);
    const Run run(lines, labels, layout);
    for (std::size_t i = 0; i < n;) {
        if (roles[i] == LineRole::kCodeAddress) {
            Entry entry{.kind = EntryKind::kCodeAddress, .address = lines[i].address};
            entry.target = ReadWord(layout.image + 2 * lines[i].address);
            entries.push_back(entry);
            ++i;
            continue;
        }
        if (roles[i] == LineRole::kCode) {
            AddInstruction(entries, lines[i], i);
            ++i;
            continue;
        }
        // A run of data: erased stretches of eight words or more left out, the
        // rest in rows that end where a label begins.
        std::size_t last = i;
        while (last < n && roles[last] == LineRole::kData) ++last;
        const Run::Unit end{last, 0};
        for (Run::Unit j{i}; !(j == end);) {
            Run::Unit k = j;
            Entry skipped{.kind = EntryKind::kSkipped, .address = run.Address(j)};
            skipped.words = run.TakeBlank(k, end, skipped.erased, skipped.absent);
            if (skipped.words >= skippedAtLeast) {
                entries.push_back(skipped);
                j = k;
                continue;
            }
            // A row ends where a label begins, before a long erased stretch (which
            // gets a row of its own, then its comment), and where text begins or
            // ends; it holds a string whole up to its own limit.
            // A row too short for its strings ends where one of them ends.
            Entry row{.kind = EntryKind::kDataRow, .address = run.Address(j), .words = 0};
            bool text = false;
            Run::Unit stringEnd = j;
            std::uint32_t stringEndWords = 0;
            for (k = j; !(k == end); k = run.Next(k)) {
                if (!(k == j)) {
                    if (run.Labelled(k) || run.BlankFor(k, end, skippedAtLeast)) break;
                    const bool inside = run.InsideText(k);
                    if (inside && run.EndsString(k)) {
                        stringEnd = k;
                        stringEndWords = row.words;
                    }
                    if (row.words + run.Words(k) > (inside ? textRowWords : rowWords)) {
                        if (inside && stringEndWords > 0) {
                            k = stringEnd;
                            row.words = stringEndWords;
                        }
                        break;
                    }
                    if (!inside && (text || run.HoldsText(k))) break;
                }
                row.words += run.Words(k);
                text = text || run.HoldsText(k);
            }
            entries.push_back(row);
            j = k;
        }
        i = last;
    }
    return entries;
}
