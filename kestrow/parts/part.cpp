/*
 * Looks parts up in the table given by partTable and partCount, by name or short id and without
 * regard to case. The exact search takes the first row that matches, while the near search ranks
 * the rows by edit distance. Both return pointers into the table itself, so callers free nothing.
 */
#include "part.h"

#include <algorithm>
#include <cctype>
#include <string>

std::span<const Part> Parts() {
    return {partTable, partCount};
}

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Edits (insert, delete, replace) that turn one name into the other.
std::size_t Distance(const std::string& a, const std::string& b) {
    // One row serves for the whole edit table: row[j] is the cost of turning the letters of a
    // taken so far into the first j of b, and diagonal saves the upper-left value before it is
    // overwritten.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replaced = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, replaced});
        }
    }
    return row[b.size()];
}

// The name must be in the table, because FindPart's result is dereferenced as it comes.
const Part& Named(std::string_view name) {
    return *FindPart(name);
}

}  // namespace

const Part* FindPart(std::string_view nameOrId) {
    const std::string wanted = Lower(nameOrId);
    for (const Part& part : Parts()) {
        if (Lower(part.name) == wanted || Lower(part.shortId) == wanted) return &part;
    }
    return nullptr;
}

std::vector<const Part*> NearestParts(std::string_view name, std::size_t most) {
    const std::string wanted = Lower(name);
    std::vector<std::pair<std::size_t, const Part*>> scored;
    for (const Part& part : Parts()) {
        const std::size_t d =
            std::min(Distance(wanted, Lower(part.name)), Distance(wanted, Lower(part.shortId)));
        scored.emplace_back(d, &part);
    }
    // Stable, so parts at equal distance keep their table order.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Part*> nearest;
    // The list is sorted, so the first miss ends it. For 8 typed letters, distance 4 still passes
    // and 5 stops.
    for (const auto& [distance, part] : scored) {
        // A suggestion that shares less than half the name helps nobody.
        if (nearest.size() == most || 2 * distance > wanted.size()) break;
        nearest.push_back(part);
    }
    return nearest;
}

const Part& At90s8515() {
    static const Part& part = Named("AT90S8515");
    return part;
}

const Part& Atmega161() {
    static const Part& part = Named("ATmega161");
    return part;
}
